# Prints a banner and then ignores the end of its input, so only a kill ends it.
read -r request
echo "not json"
exec sleep 600
