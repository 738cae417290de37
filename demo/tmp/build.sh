#!/bin/sh
gcc -m32 -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g -I'../kesl_runtime' 'tmp/demo1.kesl.c' 'tmp/kesl_runtime.kesl.c' 'tmp/_typeinfo.c' -o 'out/demo' '../build/lib/libkesl_runtime.a' -lstdc++ -lm
