#!/usr/bin/env python3
"""whitespace_only.py [BASE]: the working tree differs from BASE (default HEAD) only in
whitespace and line splices, as a formatting change must. Run it after clang-format -i."""
import re, subprocess, sys
base = sys.argv[1] if len(sys.argv) > 1 else 'HEAD'
files = subprocess.run(['git','diff','--name-only',base],capture_output=True,text=True).stdout.split()
bad = 0
def norm(t): return re.sub(r'\s+', '', re.sub(r'\\\n', '', t))
for f in files:
    old = subprocess.run(['git','show',f'{base}:{f}'],capture_output=True,text=True).stdout
    try: new = open(f).read()
    except FileNotFoundError: print('GONE', f); bad += 1; continue
    if norm(old) != norm(new): print('NON-WHITESPACE', f); bad += 1
print(len(files), 'files changed,', bad, 'with changes beyond whitespace and line splices')
sys.exit(1 if bad else 0)
