#!/bin/sh
# Stands in for om-eval: writes the file $SCHEMA when given --schema, else its
# last argument.
for arg; do
  [ "$arg" = --schema ] && exec cat "$SCHEMA"
  last=$arg
done
printf '%s\n' "$last"
