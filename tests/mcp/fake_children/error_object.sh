# Refuses the request with a JSON-RPC error object.
read -r request
printf '%s\n' '{"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"refused"}}'
exec cat >/dev/null
