# Neither answers nor ends.
exec sleep 600
