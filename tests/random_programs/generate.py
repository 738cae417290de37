#!/usr/bin/env python3
"""Random well-typed kesl programs with the output they must print.

generate.py SEED OUT_DIR writes OUT_DIR/main.kesl and OUT_DIR/expected_output.

Each program is built as a small tree of statements and expressions; the same tree is
rendered as kesl source and evaluated here by an independent model of the language
(32-bit wrapping integers, C division, chars, bools, immutable strings compared by
identity, arrays by reference, structs by value, inout parameters, automata whose
steps resume after `relax`, synchronous `send`, queued `post` and out lists). The model
never looks at the compiler: a disagreement is a fault in one of the two.

Programs are built so that they always end: loops have fixed trip counts and indexes are
reduced into range. Most divisors are never zero or -1; a few programs divide by a value
that may be either, and end with the report of the failed check (the model leaves its
place open) and status 134. Operands are evaluated left first and call arguments from the
last to the first, and calls that print their argument show that order; small integer and
char arithmetic wraps to its type; some programs read standard input and their arguments,
store into an array that the right side of the assignment replaces, call a struct method
whose callee lets go of the object holding the struct, copy structs through a copy
constructor and assign them through `operator =`, call natives (extern functions whose C
is NATIVE_C), have subscribers subscribe and unsubscribe themselves and each other on an
out list while its call delivers to them, and leave reference cycles, which the leak
report lists when main returns.
"""
import random
import sys
from pathlib import Path

import automata

INT_MIN, INT_MAX = -(1 << 31), (1 << 31) - 1

# Natives: extern functions whose bodies are C, built into every program from natives.c
# (NATIVE_C, which run_programs.py writes beside main.kesl and lists as a `lib`). The C
# computes in unsigned arithmetic, as wrapping needs, and releases the count a string
# argument brings.
NATIVE_DECLARATIONS = ["extern int mix(int a, int b);", "extern int weigh(string s);",
                       "extern void twice(inout int x);", "extern char upper(char c);"]
NATIVE_C = """#include <kesl_runtime.h>

__kesl_int __kesl__mix___int___int(__kesl_int a, __kesl_int b) {
  return (__kesl_int)((__kesl_uint)a * 31u + (__kesl_uint)b);
}

/* The units start after the length word; the argument's count is the callee's. */
__kesl_int __kesl__weigh___string(__kesl_ref_t s) {
  __kesl_int length = *(const __kesl_int*)s.ptr;
  const __kesl_char* units = (const __kesl_char*)((const char*)s.ptr + 4);
  __kesl_uint sum = 0;
  for (__kesl_int k = 0; k < length; k++) sum += (__kesl_uint)(k + 1) * units[k];
  __KESL_DEC_REF(s);
  return (__kesl_int)sum;
}

void __kesl__twice___int_r(__kesl_int* x) { *x = (__kesl_int)((__kesl_uint)*x * 2u); }

__kesl_char __kesl__upper___char(__kesl_char c) {
  return c >= 'a' && c <= 'z' ? (__kesl_char)(c - 32) : c;
}
"""


def weigh(text):
    return wrap(sum((k + 1) * ord(c) for k, c in enumerate(text)))


def wrap(v):
    """A Python integer as a 32-bit two's complement int."""
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


class Failure(Exception):
    """A failed run-time check: the program prints its report and ends with status 134."""


def c_div(a, b):
    if b == 0:
        raise Failure("Integer division by zero")
    if b == -1 and a == INT_MIN:
        raise Failure("Integer overflow in division")
    q = abs(a) // abs(b)
    return wrap(q if (a < 0) == (b < 0) else -q)


def c_rem(a, b):
    if b == 0:
        raise Failure("Integer division by zero")
    if b == -1:
        return 0
    return wrap(a - c_div(a, b) * b)


# The small integer types and char: (bits, signed).
SMALL_TYPES = {"byte": (8, False), "sbyte": (8, True), "short": (16, True),
               "ushort": (16, False), "char": (16, False)}


def wrap_small(v, ty):
    bits, signed = SMALL_TYPES[ty]
    v &= (1 << bits) - 1
    return v - (1 << bits) if signed and v & (1 << (bits - 1)) else v


def last_first(args, env):
    """The values of call arguments, evaluated from the last to the first."""
    values = [None] * len(args)
    for k in range(len(args) - 1, -1, -1):
        values[k] = args[k][1](env)
    return values


class Str:
    """A string value: its text and its identity (each creation is a new string)."""
    __slots__ = ("text",)

    def __init__(self, text):
        self.text = text


class Arr:
    __slots__ = ("items",)

    def __init__(self, items):
        self.items = items


class Struct:
    """A struct value; copied on assignment (fields copied, references shared)."""

    def __init__(self, fields):
        self.fields = fields

    def copy(self):
        return Struct(dict(self.fields))


# ---------------------------------------------------------------- expressions
# Every expression is (source text, evaluate(env) -> value). Types: int, bool, char, str.

class Scope:
    def __init__(self, parent=None):
        self.parent = parent
        self.vars = {}  # name -> type

    def all(self):
        s, out = self, {}
        while s:
            for k, v in s.vars.items():
                out.setdefault(k, v)
            s = s.parent
        return out


class Env:
    """Run-time variables of one activation: name -> boxed value (a one-item list)."""

    def __init__(self, parent=None):
        self.parent = parent
        self.slots = {}

    def box(self, name):
        e = self
        while e:
            if name in e.slots:
                return e.slots[name]
            e = e.parent
        raise KeyError(name)

    def declare(self, name, value):
        self.slots[name] = [value]


class Program:
    def __init__(self, rng):
        self.rng = rng
        self.names = 0
        self.out = []
        self.functions = []  # (name, params [(name, type, inout)], return type, body, pure)
        self.struct_fields = [("a", "int"), ("b", "int"), ("t", "string"), ("xs", "int[]")]
        self.world = automata.World()
        self.events = []
        self.instances = []  # (variable name, Auto) once main has created them
        self.input = []  # the integers standard input holds, one a line
        self.read = 0  # how many of them the model has read
        self.args = []  # the program's arguments
        self.risky = False  # whether divisors may be 0 or -1
        self.leaked = 0  # blocks kept alive by reference cycles
        self.unlinks = []  # main's last statements, which break the automata's back references

    def fresh(self, prefix):
        self.names += 1
        return f"{prefix}{self.names}"

    # -- expressions
    def expr(self, ty, scope, depth, pure_calls=True):
        r = self.rng
        gen = getattr(self, "expr_" + ty.replace("[]", "_array"))
        if depth <= 0:
            return gen(scope, 0, pure_calls)
        return gen(scope, depth, pure_calls)

    def var_of(self, scope, ty, writable=False):
        names = [n for n, t in scope.all().items() if t == ty and not (writable and "." in n)]
        return self.rng.choice(names) if names else None

    def expr_int(self, scope, depth, pure_calls):
        r = self.rng
        choices = ["lit", "lit"]
        if self.var_of(scope, "int"):
            choices += ["var"] * 3
        if depth > 0:
            choices += ["bin"] * 4 + ["neg", "cond", "div", "rem", "len", "index", "field", "char"]
            choices += ["small", "trace", "native"]
            if pure_calls and any(f[4] and f[2] == "int" for f in self.functions):
                choices += ["call"] * 2
        kind = r.choice(choices)
        if kind in ("len", "index") and not self.has_array(scope):
            kind = "lit"
        if kind == "lit":
            v = r.choice([r.randint(-20, 20), r.randint(-100000, 100000), INT_MAX, r.randint(0, 9)])
            if v < 0:
                return (f"({v})", lambda env, v=v: v)
            return (str(v), lambda env, v=v: v)
        if kind == "var":
            n = self.var_of(scope, "int")
            if n == "event.v":
                return (n, lambda env: env.box("event")[0].v)
            return (n, lambda env, n=n: env.box(n)[0])
        if kind == "bin":
            op = r.choice(["+", "-", "*"])
            a, b = self.expr_int(scope, depth - 1, pure_calls), self.expr_int(scope, depth - 1, pure_calls)
            f = {"+": lambda x, y: wrap(x + y), "-": lambda x, y: wrap(x - y),
                 "*": lambda x, y: wrap(x * y)}[op]
            return (f"({a[0]} {op} {b[0]})", lambda env, a=a, b=b, f=f: f(a[1](env), b[1](env)))
        if kind == "neg":
            a = self.expr_int(scope, depth - 1, pure_calls)
            return (f"(-{a[0]})", lambda env, a=a: wrap(-a[1](env)))
        if kind == "cond":
            c = self.expr_bool(scope, depth - 1, pure_calls)
            a, b = self.expr_int(scope, depth - 1, pure_calls), self.expr_int(scope, depth - 1, pure_calls)
            return (f"({c[0]} ? {a[0]} : {b[0]})",
                    lambda env, c=c, a=a, b=b: a[1](env) if c[1](env) else b[1](env))
        if kind in ("div", "rem"):
            a = self.expr_int(scope, depth - 1, pure_calls)
            d = self.divisor(scope, depth - 1, pure_calls)
            op, f = ("/", c_div) if kind == "div" else ("%", c_rem)
            return (f"({a[0]} {op} {d[0]})", lambda env, a=a, d=d, f=f: f(a[1](env), d[1](env)))
        if kind == "len":
            if r.random() < 0.5:
                s = self.expr_string(scope, depth - 1, pure_calls)
                return (f"{s[0]}.length", lambda env, s=s: len(s[1](env).text))
            a = self.expr_int_array(scope, depth - 1, pure_calls)
            return (f"{a[0]}.length", lambda env, a=a: len(a[1](env).items))
        if kind == "index":
            a = self.expr_int_array(scope, depth - 1, pure_calls, nonempty=True)
            i = self.expr_int(scope, depth - 1, pure_calls)
            return self.indexed(a, i, lambda arr: arr.items)
        if kind == "field":
            s = self.var_of(scope, "S")
            if not s:
                return self.expr_int(scope, 0, pure_calls)
            f = r.choice(["a", "b"])
            return (f"{s}.{f}", lambda env, s=s, f=f: env.box(s)[0].fields[f])
        if kind == "char":
            c = self.expr_char(scope, depth - 1, pure_calls)
            return (f"((int) {c[0]})", lambda env, c=c: ord(c[1](env)))
        if kind == "call":
            return self.call(scope, depth, "int")
        if kind == "small":
            return self.small_arithmetic(scope, depth, pure_calls)
        if kind == "native":
            if r.random() < 0.5:
                args = [self.expr_int(scope, depth - 1, pure_calls) for _ in range(2)]

                def mix(env, args=args):
                    a, b = last_first(args, env)
                    return wrap(a * 31 + b)
                return (f"mix({args[0][0]}, {args[1][0]})", mix)
            s = self.expr_string(scope, depth - 1, pure_calls)
            return (f"weigh({s[0]})", lambda env, s=s: weigh(s[1](env).text))
        if kind == "trace":
            # A call that prints its argument: where it prints shows the order.
            name = r.choice(["trace", "trace2"])
            a = self.expr_int(scope, depth - 1, pure_calls)
            offset = 0 if name == "trace" else 1

            def ev(env, a=a, offset=offset):
                v = a[1](env)
                self.out.append(f"<{v}>")
                return wrap(v + offset)
            return (f"{name}({a[0]})", ev)
        raise AssertionError(kind)

    def small_arithmetic(self, scope, depth, pure_calls):
        """(int)((T)(a) op (T)(b)) for a small integer type or char T: wraps to T."""
        r = self.rng
        ty = r.choice(list(SMALL_TYPES))
        a = self.expr_int(scope, depth - 1, pure_calls)
        op = r.choice(["+", "-", "*", "/", "%"] + (["neg"] if ty != "char" else []))
        if op == "neg":
            return (f"((int) (- ({ty}) ({a[0]})))",
                    lambda env, a=a, ty=ty: wrap_small(-wrap_small(a[1](env), ty), ty))
        if op in ("/", "%"):
            b = self.divisor(scope, depth - 1, pure_calls)
        else:
            b = self.expr_int(scope, depth - 1, pure_calls)
        f = {"+": lambda x, y: x + y, "-": lambda x, y: x - y, "*": lambda x, y: x * y,
             "/": c_div, "%": c_rem}[op]

        def ev(env, a=a, b=b, f=f, ty=ty):
            x = wrap_small(a[1](env), ty)
            y = wrap_small(b[1](env), ty)
            return wrap_small(f(x, y), ty)
        return (f"((int) (({ty}) ({a[0]}) {op} ({ty}) ({b[0]})))", ev)

    def divisor(self, scope, depth, pure_calls):
        """A divisor from 2 to 14: never zero, never -1; in a risky program, at times a
        value from -1 to 1."""
        if self.risky and self.rng.random() < 0.15:
            a = self.expr_int(scope, depth, pure_calls)
            return (f"({a[0]} % 3 - 1)", lambda env, a=a: c_rem(a[1](env), 3) - 1)
        if self.rng.random() < 0.4:
            v = self.rng.randint(1, 9)
            return (str(v), lambda env, v=v: v)
        a = self.expr_int(scope, depth, pure_calls)
        return (f"({a[0]} % 7 + 8)", lambda env, a=a: c_rem(a[1](env), 7) + 8)

    def indexed(self, container, index, items):
        """container[index reduced into 0 .. length-1]; the container is evaluated once."""
        # The container expression is repeated in the index, so it must be a variable or
        # otherwise free of effects and cheap: the generator only indexes variables and
        # literals' results whose evaluation has no effect.
        text = f"{container[0]}[({index[0]} % {container[0]}.length + {container[0]}.length) % {container[0]}.length]"

        def ev(env, container=container, index=index):
            c = items(container[1](env))
            n = len(c)
            i = c_rem(c_rem(index[1](env), n) + n, n)
            return c[i]
        return (text, ev)

    def expr_bool(self, scope, depth, pure_calls):
        r = self.rng
        choices = ["lit"]
        if self.var_of(scope, "bool"):
            choices += ["var"] * 2
        if depth > 0:
            choices += ["cmp"] * 4 + ["not", "and", "or", "streq", "chareq"]
        kind = r.choice(choices)
        if kind == "lit":
            v = r.random() < 0.5
            return ("true" if v else "false", lambda env, v=v: v)
        if kind == "var":
            n = self.var_of(scope, "bool")
            return (n, lambda env, n=n: env.box(n)[0])
        if kind == "cmp":
            op = r.choice(["<", "<=", ">", ">=", "==", "!="])
            a, b = self.expr_int(scope, depth - 1, pure_calls), self.expr_int(scope, depth - 1, pure_calls)
            f = {"<": int.__lt__, "<=": int.__le__, ">": int.__gt__, ">=": int.__ge__,
                 "==": int.__eq__, "!=": int.__ne__}[op]
            return (f"({a[0]} {op} {b[0]})", lambda env, a=a, b=b, f=f: f(a[1](env), b[1](env)))
        if kind == "not":
            a = self.expr_bool(scope, depth - 1, pure_calls)
            return (f"(!{a[0]})", lambda env, a=a: not a[1](env))
        if kind in ("and", "or"):
            a, b = self.expr_bool(scope, depth - 1, pure_calls), self.expr_bool(scope, depth - 1, pure_calls)
            if kind == "and":
                return (f"({a[0]} && {b[0]})", lambda env, a=a, b=b: a[1](env) and b[1](env))
            return (f"({a[0]} || {b[0]})", lambda env, a=a, b=b: a[1](env) or b[1](env))
        if kind == "streq":
            # Strings compare by identity: two variables naming the same string are equal,
            # two evaluations of one literal are not.
            names = [n for n, t in scope.all().items() if t == "string"]
            if not names:
                return self.expr_bool(scope, 0, pure_calls)
            x, y = r.choice(names), r.choice(names)
            op = r.choice(["==", "!="])
            return (f"({x} {op} {y})",
                    lambda env, x=x, y=y, op=op: (env.box(x)[0] is env.box(y)[0]) == (op == "=="))
        if kind == "chareq":
            a, b = self.expr_char(scope, depth - 1, pure_calls), self.expr_char(scope, depth - 1, pure_calls)
            return (f"({a[0]} == {b[0]})", lambda env, a=a, b=b: a[1](env) == b[1](env))
        raise AssertionError(kind)

    def expr_char(self, scope, depth, pure_calls):
        r = self.rng
        choices = ["lit"]
        if self.var_of(scope, "char"):
            choices += ["var"] * 2
        if depth > 0 and self.var_of(scope, "string"):
            choices += ["index"] * 2
        if depth > 0:
            choices += ["native"]
        kind = r.choice(choices)
        if kind == "native":
            c = self.expr_char(scope, depth - 1, pure_calls)

            def upper(env, c=c):
                v = c[1](env)
                return chr(ord(v) - 32) if "a" <= v <= "z" else v
            return (f"upper({c[0]})", upper)
        if kind == "lit":
            c = r.choice("abcxyzAZ09_")
            return (f"'{c}'", lambda env, c=c: c)
        if kind == "var":
            n = self.var_of(scope, "char")
            return (n, lambda env, n=n: env.box(n)[0])
        s = self.nonempty_string_var(scope)
        if not s:
            return self.expr_char(scope, 0, pure_calls)
        i = self.expr_int(scope, depth - 1, pure_calls)
        return self.indexed((s, lambda env, s=s: env.box(s)[0]), i, lambda v: v.text)

    def nonempty_string_var(self, scope):
        names = [n for n, t in scope.all().items() if t == "string" and n.startswith("s")]
        return self.rng.choice(names) if names else None

    def expr_string(self, scope, depth, pure_calls):
        r = self.rng
        if self.var_of(scope, "string") and r.random() < 0.6:
            n = self.var_of(scope, "string")
            return (n, lambda env, n=n: env.box(n)[0])
        text = "".join(r.choice("abcdefghij klmnXYZ") for _ in range(r.randint(1, 8)))
        return (f'"{text}"', lambda env, text=text: Str(text))

    def has_array(self, scope):
        return any(t in ("int[]", "S") for t in scope.all().values())

    def expr_int_array(self, scope, depth, pure_calls, nonempty=False):
        names = [n for n, t in scope.all().items() if t == "int[]"]
        n = self.rng.choice(names) if names else None
        if n:
            return (n, lambda env, n=n: env.box(n)[0])
        s = self.var_of(scope, "S")
        if s:
            return (f"{s}.xs", lambda env, s=s: env.box(s)[0].fields["xs"])
        raise LookupError("no array in scope")

    def call(self, scope, depth, ty):
        fs = [f for f in self.functions if f[4] and f[2] == ty]
        name, params, _, body, _ = self.rng.choice(fs)
        args = [self.expr(p[1], scope, depth - 1, True) for p in params]
        text = f"{name}({', '.join(a[0] for a in args)})"
        return (text, lambda env, name=name, args=args: self.invoke(name, last_first(args, env)))

    def invoke(self, name, values):
        f = next(f for f in self.functions if f[0] == name)
        env = Env()
        for (pname, ptype, _), v in zip(f[1], values):
            env.declare(pname, v.copy() if isinstance(v, Struct) else v)
        result = f[3](env)
        return result

    # -- statements: each returns (lines, run(env) -> None or ("return", v))
    def block(self, scope, depth, count, pure, in_loop=False):
        inner = Scope(scope)
        stmts = [self.stmt(inner, depth, pure, in_loop) for _ in range(count)]
        lines = [l for s in stmts for l in s[0]]

        def run(env, stmts=stmts):
            local = Env(env)
            for s in stmts:
                res = s[1](local)
                if res:
                    return res
            return None
        return (lines, run)

    def stmt(self, scope, depth, pure, in_loop):
        r = self.rng
        kinds = ["decl"] * 3 + ["assign"] * 3
        if not pure:
            kinds += ["print"] * 3
        if depth > 0:
            kinds += ["if", "for", "while"]
        if self.var_of(scope, "S"):
            kinds += ["field"]
        if [n for n, t in scope.all().items() if t == "int[]"] or self.var_of(scope, "S"):
            kinds += ["store"]
        if self.var_of(scope, "int"):
            kinds += ["incr", "twice"]
        if not pure:
            kinds += ["read", "replace", "counter"]
            if r.random() < 0.1:
                kinds += ["leak"]
        if not pure and any(not f[4] for f in self.functions):
            kinds += ["call"]
        if self.instances:
            kinds += ["send"] * 3 + ["autocall"]
            if self.subscriptions():
                kinds += ["subscribe"] * 2 + ["unsubscribe"]
        kind = r.choice(kinds)
        d = r.randint(1, 3)
        if kind == "decl":
            ty = r.choice(["int", "int", "bool", "char", "string", "int[]", "S"])
            name = self.fresh({"int": "i", "bool": "b", "char": "c", "string": "s",
                               "int[]": "a", "S": "v"}[ty])
            if ty == "int[]":
                n = r.randint(1, 6)
                scope.vars[name] = ty
                return ([f"int[] {name} = new int[{n}];"],
                        lambda env, name=name, n=n: env.declare(name, Arr([0] * n)))
            if ty == "S":
                a, b = self.expr_int(scope, d, True), self.expr_int(scope, d, True)
                t = self.expr_string(scope, d, True)
                n = r.randint(1, 4)
                scope.vars[name] = ty
                lines = [f"S {name};", f"{name}.a = {a[0]};", f"{name}.b = {b[0]};",
                         f"{name}.t = {t[0]};", f"{name}.xs = new int[{n}];"]

                def run(env, name=name, a=a, b=b, t=t, n=n):
                    env.declare(name, Struct({"a": 0, "b": 0, "t": None, "xs": None}))
                    v = env.box(name)[0]
                    v.fields["a"] = a[1](env)
                    v.fields["b"] = b[1](env)
                    v.fields["t"] = t[1](env)
                    v.fields["xs"] = Arr([0] * n)
                return (lines, run)
            if ty == "string":
                # Variables named s... always hold a non-empty string (indexing relies on it).
                e = self.expr_string(scope, d, True)
            else:
                e = self.expr(ty, scope, d)
            scope.vars[name] = ty
            return ([f"{ty} {name} = {e[0]};"], lambda env, name=name, e=e: env.declare(name, e[1](env)))
        if kind == "assign":
            ty = r.choice(["int", "int", "bool", "char", "string", "S"])
            n = self.var_of(scope, ty, writable=True)
            if not n or n.startswith("p"):
                return self.stmt(scope, 0, pure, in_loop) if depth > 0 else ([], lambda env: None)
            if ty == "S":
                m = self.var_of(scope, "S")
                return ([f"{n} = {m};"], lambda env, n=n, m=m: env.box(n).__setitem__(0, env.box(m)[0].copy()))
            e = self.expr_string(scope, d, True) if ty == "string" else self.expr(ty, scope, d)
            return ([f"{n} = {e[0]};"], lambda env, n=n, e=e: env.box(n).__setitem__(0, e[1](env)))
        if kind == "print":
            ty = r.choice(["int", "int", "char", "string", "bool"])
            fn = r.choice(["print", "println"])
            if ty == "bool":
                e = self.expr_bool(scope, d, True)
                text = f'{fn}({e[0]} ? "T" : "F");'

                def run(env, e=e, fn=fn):
                    self.out.append(("T" if e[1](env) else "F") + ("\n" if fn == "println" else ""))
                return ([text], run)
            e = self.expr_string(scope, d, True) if ty == "string" else self.expr(ty, scope, d)

            def run(env, e=e, fn=fn, ty=ty):
                v = e[1](env)
                s = v.text if ty == "string" else str(v)
                self.out.append(s + ("\n" if fn == "println" else ""))
            return ([f"{fn}({e[0]});"], run)
        if kind == "if":
            c = self.expr_bool(scope, d, True)
            then = self.block(scope, depth - 1, r.randint(1, 3), pure, in_loop)
            other = self.block(scope, depth - 1, r.randint(0, 2), pure, in_loop)
            lines = [f"if {c[0]} {{"] + ["  " + l for l in then[0]] + ["} else {"] + \
                    ["  " + l for l in other[0]] + ["}"]
            if not c[0].startswith("("):
                lines[0] = f"if ({c[0]}) {{"
            return (lines, lambda env, c=c, t=then, o=other: t[1](env) if c[1](env) else o[1](env))
        if kind == "for":
            i = self.fresh("k")
            n = r.randint(0, 4)
            inner = Scope(scope)
            inner.vars[i] = "loop"
            body = self.block(inner, depth - 1, r.randint(1, 3), pure, True)
            lines = [f"for (int {i} = 0; {i} < {n}; {i}++) {{"] + ["  " + l for l in body[0]] + ["}"]

            def run(env, i=i, n=n, body=body):
                local = Env(env)
                local.declare(i, 0)
                while local.box(i)[0] < n:
                    res = body[1](local)
                    if res:
                        return res
                    local.box(i)[0] += 1
                return None
            return (lines, run)
        if kind == "while":
            w = self.fresh("w")
            n = r.randint(0, 4)
            body = self.block(scope, depth - 1, r.randint(1, 3), pure, True)
            lines = [f"int {w} = 0;", f"while ({w} < {n}) {{", f"  {w}++;"] + \
                    ["  " + l for l in body[0]] + ["}"]

            def run(env, w=w, n=n, body=body):
                env.declare(w, 0)
                while env.box(w)[0] < n:
                    env.box(w)[0] += 1
                    res = body[1](env)
                    if res:
                        return res
                return None
            scope.vars[w] = "loop"
            return (lines, run)
        if kind == "field":
            s = self.var_of(scope, "S")
            f = r.choice(["a", "b", "t"])
            e = self.expr_string(scope, d, True) if f == "t" else self.expr_int(scope, d, True)
            return ([f"{s}.{f} = {e[0]};"],
                    lambda env, s=s, f=f, e=e: env.box(s)[0].fields.__setitem__(f, e[1](env)))
        if kind == "store":
            a = self.expr_int_array(scope, d, True)
            i = self.expr_int(scope, d, True)
            v = self.expr_int(scope, d, True)
            text = f"{a[0]}[({i[0]} % {a[0]}.length + {a[0]}.length) % {a[0]}.length] = {v[0]};"

            def run(env, a=a, i=i, v=v):
                # The element's place is found before the value is computed.
                items = a[1](env).items
                n = len(items)
                k = c_rem(c_rem(i[1](env), n) + n, n)
                items[k] = v[1](env)
            return ([text], run)
        if kind == "incr":
            n = self.var_of(scope, "int", writable=True)
            if not n:
                return ([], lambda env: None)
            op = r.choice(["++", "--"])
            return ([f"{n}{op};"],
                    lambda env, n=n, op=op: env.box(n).__setitem__(0, wrap(env.box(n)[0] + (1 if op == "++" else -1))))
        if kind == "twice":
            n = self.var_of(scope, "int", writable=True)
            if not n or n.startswith("p"):
                return ([], lambda env: None)
            return ([f"twice({n});"],
                    lambda env, n=n: env.box(n).__setitem__(0, wrap(env.box(n)[0] * 2)))
        if kind == "call":
            fs = [f for f in self.functions if not f[4]]
            name, params, _, body, _ = r.choice(fs)
            args, inout_names = [], []
            for pname, ptype, inout in params:
                if inout:
                    v = self.var_of(scope, ptype, writable=True)
                    if not v or v.startswith("p"):
                        return ([], lambda env: None)
                    args.append((v, lambda env, v=v: env.box(v)))
                else:
                    args.append(self.expr(ptype, scope, 1))
            text = f"{name}({', '.join(a[0] for a in args)});"

            def run(env, name=name, args=args, params=params):
                f = next(f for f in self.functions if f[0] == name)
                callee = Env()
                values = last_first(args, env)
                for (pname, ptype, inout), v in zip(params, values):
                    if inout:
                        callee.slots[pname] = v  # the caller's box itself
                    else:
                        callee.declare(pname, v)
                f[3](callee)
            return ([text], run)
        if kind == "read":
            name = self.fresh("i")
            scope.vars[name] = "int"
            if r.random() < 0.8:
                self.input.append(r.choice([r.randint(-50, 50), r.randint(-100000, 100000)]))

            def run(env, name=name):
                v = self.input[self.read] if self.read < len(self.input) else 0
                self.read += 1
                env.declare(name, v)
            return ([f"int {name} = read_int();"], run)
        if kind == "leak":
            # A reference cycle: listed by the leak report when main returns.
            a, b = self.fresh("ra"), self.fresh("rb")
            if r.random() < 0.5:
                lines = [f"Ring {a} = new Ring();", f"{a}.next = {a};"]
                blocks = 1
            else:
                lines = [f"Ring {a} = new Ring();", f"Ring {b} = new Ring();", f"{a}.next = {b};",
                         f"{b}.next = {a};"]
                blocks = 2

            def run(env, blocks=blocks):
                self.leaked += blocks
            return (lines, run)
        if kind == "counter":
            # A struct method whose callee lets go of the object holding the struct, copy
            # constructors (initialisation, by-value argument), a plain assignment and an
            # operator = from an int.
            box, a, b = self.fresh("bx"), self.fresh("ca"), self.fresh("cb")
            v, w = r.randint(-50, 50), r.randint(-50, 50)
            lines = [f"Box {box} = new Box();", f"{box}.inner = new Inner();",
                     f"{box}.inner.c.x = {v};", f"println({box}.inner.c.bump({box}));",
                     f"Counter {a};", f"{a}.x = {w};", f"Counter {b} = {a};", f"println({b}.x);",
                     f"println(take_counter({a}));", f"{b} = {a};", f"println({b}.x);",
                     f"{b} = {v};", f"println({b}.x);"]

            def run(env, v=v, w=w):
                self.out.append(f"{wrap(v + 1)}\n{wrap(w + 100)}\n{wrap(w + 100)}\n{w}\n{wrap(v * 2)}\n")
            return (lines, run)
        if kind == "replace":
            # The right side replaces the array the element is stored into: the store goes
            # to the old array, which nothing holds any more.
            names = [n for n, t in scope.all().items() if t == "int[]"]
            if not names:
                return ([], lambda env: None)
            a = r.choice(names)
            n = r.randint(1, 4)
            v = self.expr_int(scope, d, True)
            k = r.randint(0, 7)
            text = f"{a}[{k} % {a}.length] = replaced({a}, {n}, {v[0]});"

            def run(env, a=a, n=n, v=v, k=k):
                items = env.box(a)[0].items
                place = k % len(items)
                value = v[1](env)
                env.box(a)[0] = Arr([value] + [0] * (n - 1))
                items[place] = wrap(value + 1)
            return ([text], run)
        if kind == "send":
            name, auto = r.choice(self.instances)
            e = r.choice(self.events)
            v = self.expr_int(scope, d, True)

            def run(env, name=name, e=e, v=v):
                self.world.send(automata.Event(e, v[1](env)), env.box(name)[0])
            return ([f"send {e}({v[0]}) to {name};"], run)
        if kind in ("subscribe", "unsubscribe"):
            publisher, target = r.choice(self.subscriptions())
            if kind == "subscribe":
                mode = r.choice(["", "send ", "post "])
                text = f"{publisher}.outs += {mode}{target};"

                def run(env, p=publisher, t=target, sync=mode != "post "):
                    env.box(p)[0].subscribe(env.box(t)[0], sync)
            else:
                text = f"{publisher}.outs -= {target};"

                def run(env, p=publisher, t=target):
                    env.box(p)[0].unsubscribe(env.box(t)[0])
            return ([text], run)
        if kind == "autocall":
            name, auto = r.choice(self.instances)

            def run(env, name=name):
                inst = env.box(name)[0]
                inst.auto.run(inst, self.world)
            return ([f"{name}.auto();"], run)
        raise AssertionError(kind)

    def subscriptions(self):
        """(publisher, subscriber) variable pairs: a later automaton on an earlier one's list."""
        return [(p, t) for p, pa in self.instances if pa.out_event
                for t, ta in self.instances if ta.index > pa.index]

    def make_automata(self, crowded):
        """Event types and automaton types; returns their source lines. A crowded set is
        three automata, the first owning an out list that the other two subscribe to and
        change from their handlers."""
        r = self.rng
        self.events = [f"E{k}" for k in range(1, r.randint(1, 2) + 1)]
        lines = []
        for e in self.events:
            lines += [f"event {e} {{", "  int v;", "}", ""]
        count = 3 if crowded else r.randint(1, 3)
        autos = []
        for index in range(count, 0, -1):
            later = [a for a in autos if crowded or r.random() < 0.7]
            autos.insert(0, automata.Auto(self, index, self.events, later))
        if crowded and autos[0].out_event is None:
            autos[0].out_event = r.choice(self.events)
        # Some automata change the out list of an earlier one from their handlers.
        for k, auto in enumerate(autos):
            publishers = [a for a in autos[:k] if a.out_event]
            if publishers and (crowded or r.random() < 0.9):
                auto.up = r.choice(publishers)
        for auto in autos:
            auto.build(Scope, Env)
        for auto in autos:
            lines += auto.source + [""]
        return lines, autos

    def create_instances(self, autos):
        """main's first lines: one instance of each automaton type, linked to its peers."""
        lines, runs = [], []
        for auto in autos:
            name = f"x{auto.index}"
            lines.append(f"{auto.name} {name} = new {auto.name}();")

            def create(env, name=name, auto=auto):
                fields = Env()
                fields.declare("n", auto.n0)
                instance = automata.Instance(auto, fields)
                fields.declare("this", instance)
                for p in auto.peers:
                    fields.declare(f"q{p.index}", None)
                if auto.up:
                    fields.declare(f"u{auto.up.index}", None)
                env.declare(name, instance)
            runs.append(create)
        for auto in autos:
            links = [f"q{p.index}" for p in auto.peers] + ([f"u{auto.up.index}"] if auto.up else [])
            for field in links:
                lines.append(f"x{auto.index}.{field} = x{field[1:]};")

                def link(env, a=auto.index, field=field):
                    env.box(f"x{a}")[0].fields.box(field)[0] = env.box(f"x{field[1:]}")[0]
                runs.append(link)
        # Before main returns: the back references go, so that the lists' holds on the
        # later automata form no cycle.
        self.unlinks = [f"x{a.index}.u{a.up.index} = null;" for a in autos if a.up]
        self.instances = [(f"x{a.index}", a) for a in autos]
        # Out lists start with subscribers, so that out calls reach someone from the start.
        for publisher, target in self.subscriptions():
            if self.rng.random() < 0.7:
                mode = self.rng.choice(["", "send ", "post "])
                lines.append(f"{publisher}.outs += {mode}{target};")

                def subscribe(env, p=publisher, t=target, sync=mode != "post "):
                    env.box(p)[0].subscribe(env.box(t)[0], sync)
                runs.append(subscribe)
        return lines, runs

    # -- functions
    def make_function(self, pure):
        r = self.rng
        name = self.fresh("f")
        params = []
        scope = Scope()
        for _ in range(r.randint(0, 3)):
            ty = r.choice(["int", "int", "bool", "char", "string"])
            pname = self.fresh("p")
            inout = (not pure) and ty == "int" and r.random() < 0.5
            params.append((pname, ty, inout))
            scope.vars[pname] = ty
        body = self.block(scope, 2, r.randint(1, 4), pure)
        if pure:
            result = self.expr_int(scope, 2, True)
            # Parameters are not assigned by pure bodies' declarations of new names only, so
            # the result reads the parameters and the function's own locals are gone; the
            # result is computed from the parameters alone.
            lines = body[0] + [f"return {result[0]};"]

            def run(env, body=body, result=result):
                body[1](env)
                return result[1](env)
            rtype = "int"
        else:
            out_names = [p for p in params if p[2]]
            lines = body[0]
            if out_names:
                p = out_names[0][0]
                v = self.expr_int(scope, 1, True)
                lines = lines + [f"{p} = {v[0]};"]

                def run(env, body=body, p=p, v=v):
                    body[1](env)
                    env.box(p)[0] = v[1](env)
            else:
                def run(env, body=body):
                    body[1](env)
            rtype = "void"
        ptext = ", ".join(("inout " if io else "") + f"{t} {n}" for n, t, io in params)
        source = [f"{rtype} {name}({ptext}) {{"] + ["  " + l for l in lines] + ["}"]
        self.functions.append((name, params, rtype, run, pure))
        return source


class PROGRAM:
    """A generated program: its source, what it reads and gets as arguments, and what its
    model printed with the exit status."""

    def __init__(self, source, expected, status, stdin, args):
        self.source, self.expected, self.status = source, expected, status
        self.stdin, self.args = stdin, args


def generate_program(seed):
    rng = random.Random(seed)
    p = Program(rng)
    p.risky = rng.random() < 0.2
    source = ["// Generated by tests/random_programs/generate.py, seed %d." % seed,
              "struct S {", "  int a;", "  int b;", "  string t;", "  int[] xs;", "}", "",
              "int trace(int x) { print(\"<\"); print(x); print(\">\"); return x; }",
              "int trace2(int x) { print(\"<\"); print(x); print(\">\"); return x + 1; }",
              "int replaced(out int[] a, int n, int v) {", "  a = new int[n];", "  a[0] = v;",
              "  return v + 1;", "}", "",
              "struct Counter {", "  int x;", "  Counter() { x = 0; }",
              "  Counter(inout Counter o) { x = o.x + 100; }",
              "  operator =(int v) { x = v * 2; }",
              "  int bump(Box b) { b.inner = null; x = x + 1; return x; }", "}",
              "auto Inner { Counter c; }", "auto Box { Inner inner; }",
              "int take_counter(Counter c) { return c.x; }", "",
              "auto Ring { Ring next; }", ""] + NATIVE_DECLARATIONS + [""]
    for _ in range(rng.randint(1, 4)):
        source += p.make_function(pure=rng.random() < 0.6) + [""]
    setup_lines, setup_runs = [], []
    crowded = rng.random() < 0.25
    if crowded or rng.random() < 0.6:
        auto_lines, autos = p.make_automata(crowded)
        source += auto_lines
        setup_lines, setup_runs = p.create_instances(autos)
    main_scope = Scope()
    for name, _ in p.instances:
        main_scope.vars[name] = "instance"
    if rng.random() < 0.3:
        p.args = [rng.choice(["alpha", "b2", "x y", "-1"]) for _ in range(rng.randint(1, 3))]
    arg_lines = ["println(args.length);"]
    if p.args:
        arg_lines.append("println(args[args.length - 1]);")
    main = p.block(main_scope, 3, rng.randint(6, 16), pure=False)
    if crowded:
        # Events for the list's owner, whose handlers call the list.
        sends = [(rng.choice(p.events), rng.randint(-9, 9)) for _ in range(rng.randint(2, 4))]
        block_run = main[1]

        def main_run(env, block_run=block_run, sends=sends):
            result = block_run(env)
            for e, v in sends:
                p.world.send(automata.Event(e, v), env.box("x1")[0])
            return result
        main = (main[0] + [f"send {e}({v}) to x1;" for e, v in sends], main_run)
    source += ["int main(string[] args) {"] + \
        ["  " + l for l in arg_lines + setup_lines + main[0] + p.unlinks] + ["  return 0;", "}", ""]
    env = Env()
    p.out.append(f"{len(p.args)}\n")
    if p.args:
        p.out.append(p.args[-1] + "\n")
    status = 0
    try:
        for run in setup_runs:
            run(env)
        main[1](env)
    except Failure as failure:
        # The place is the generated C's or the kesl line: left open by the model.
        p.out.append(f"\nAssertion failed!\nInfo: {failure}\nFile: FILE\nLine: N\n")
        status = 134
    if status == 0 and p.leaked:
        # Ring blocks of 16 bytes, each held once by its cycle; places left open.
        p.out.append("\n--------------------------\nMemory leaks found!\n" +
                     "0xADDR size=16 refs=1\tPLACE\n" * p.leaked + f"Total: {16 * p.leaked}\n")
    stdin = "".join(f"{v}\n" for v in p.input)
    program = PROGRAM("\n".join(source), "".join(p.out), status, stdin, p.args)
    program.leaks = status == 0 and p.leaked > 0
    return program


def generate(seed):
    """The source and the model's output (for programs that end normally)."""
    program = generate_program(seed)
    return program.source, program.expected


def main():
    seed, out = int(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    source, expected = generate(seed)
    (out / "main.kesl").write_text(source)
    (out / "expected_output").write_text(expected)


if __name__ == "__main__":
    main()
