# Answers with a line whose bytes are not UTF-8.
read -r request
printf '{"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"\377"}}\n'
exec cat >/dev/null
