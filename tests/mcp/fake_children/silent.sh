# Takes the request and ends without a word.
read -r request
exit 0
