# Greets with a line of text before anything else, then waits for its input to end.
read -r request
echo "MCP server ready on stdio"
exec cat >/dev/null
