#!/bin/sh
# Passes when the shared object's dynamic symbol table defines exactly Linkage and ImportTable.
defined=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$defined" = "ImportTable Linkage " ]; then
    exit 0
fi
echo "defined symbols: $defined"
exit 1
