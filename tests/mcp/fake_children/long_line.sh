# Answers with one line far longer than one read, written in pieces.
read -r request
pad=$(printf '%020000d' 0)
printf '{"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2024-11-05",'
sleep 0.1
printf '"serverInfo":{"name":"x","version":"%s"}}}\n' "$pad"
exec cat >/dev/null
