# kesl_gdb.py - gdb shows a kesl program in kesl terms.
#
# Loaded by gdb itself for every kesl program: the runtime library carries a
# .debug_gdb_scripts entry naming this file where the build installed it, in
# gdb's auto-load directory (see docs/debugging.md). It can also be loaded by
# hand with `source kesl_runtime/gdb/kesl_gdb.py`.
#
# Everything here reads what the generated C already carries, by the names the
# back end gives things:
#   struct __kesl_ref_string   a string: ref -> {count, type record, length, UTF-16 units}
#   struct __kesl_array_KEY    an array of KEY: ref[2] is the length, ptr the elements
#   struct __kesl_ref_KEY      an auto or event reference: ptr -> struct KEY
#   struct NAME                a struct value, or the data of an auto or event
#   __kesl__[OWNER___]NAME[___PARAM]...   a function or method
# where KEY is a kesl type name with every underscore doubled, bytes no C
# identifier holds written as _0xHH, and _r (by reference), _a (array) or _aN
# (N-dimensional array) after it.
#
# What it adds:
#   - pretty-printers for strings, arrays, references, structs, autos (with
#     the automaton's current step), kesl's char, bool and byte types;
#   - `a[i]` on arrays (an xmethod; the working language is set to C++ for
#     that, which reads the generated C the same way);
#   - `$this` and `$FIELD` for the receiver of the selected frame and each of
#     its fields, set whenever the program stops or another frame is chosen;
#   - a frame filter that names frames by kesl function (`Light.add(int, out
#     string)`) and leaves out the hidden receiver argument.
import os
import re

import gdb
import gdb.printing
import gdb.xmethod
from gdb.FrameDecorator import FrameDecorator

BUSY_BIT = 0x80000000


# ---------------------------------------------------------------------------
# Names.
# ---------------------------------------------------------------------------

def unescape(text):
    """A name as the back end escaped it, back to the kesl name."""
    out = bytearray()
    i = 0
    while i < len(text):
        if text.startswith("__", i):
            out += b"_"
            i += 2
        elif re.match(r"_0x[0-9a-fA-F]{2}", text[i:]):
            out.append(int(text[i + 3:i + 5], 16))
            i += 5
        else:
            out += text[i].encode()
            i += 1
    return out.decode("utf-8", "replace")


def split_key(key):
    """A type key into (kesl name, by reference, array rank)."""
    match = re.search(r"(?<!_)_(r?)(a[0-9]*)?$", key)
    # Only a single underscore starts the suffix: doubled ones belong to the name.
    if match and (match.group(1) or match.group(2)) and not key[:match.start()].endswith("_"):
        rank_text = match.group(2) or ""
        rank = 0 if not rank_text else (int(rank_text[1:]) if len(rank_text) > 1 else 1)
        return unescape(key[:match.start()]), bool(match.group(1)), rank
    return unescape(key), False, 0


def type_name(key):
    name, _, rank = split_key(key)
    return name + "[]" * rank


def split_c_name(c_name):
    """The parts of a generated function name between its ___ separators, still escaped."""
    parts, current, i = [], "", 0
    while i < len(c_name):
        if c_name[i] != "_":
            current += c_name[i]
            i += 1
            continue
        run = len(c_name) - i - len(c_name[i:].lstrip("_"))
        if run >= 3 and run % 2 == 1:
            current += "_" * (run - 3)
            parts.append(current)
            current = ""
        else:
            current += "_" * run
        i += run
    parts.append(current)
    return parts


def arguments_of(symbol):
    """The argument symbols of a function, in order."""
    try:
        block = gdb.block_for_pc(int(symbol.value().address))
    except (gdb.error, RuntimeError, TypeError):
        return []
    while block is not None and block.function is None:
        block = block.superblock
    if block is None:
        return []
    return [s for s in block if s.is_argument]


def source_place(symbol):
    """(source path, line) where a function starts, from the line table: under link-time
    optimisation the symbol itself names an artificial file."""
    try:
        place = gdb.find_pc_line(int(symbol.value().address))
        if place.symtab is not None and place.line:
            return place.symtab.fullname(), place.line
        return symbol.symtab.fullname(), symbol.line
    except (AttributeError, gdb.error, RuntimeError, TypeError):
        return None, 0


def parameter_modes(symbol, count):
    """out / inout of each parameter, read from the kesl declaration when the
    function's line is a kesl line; None where it cannot be told."""
    modes = [None] * count
    path, line = source_place(symbol)
    lines = _read_lines(path) if path and path.endswith(".kesl") else None
    if not lines or line < 1:
        return modes
    text = " ".join(lines[line - 1:line + 4])
    opening = text.find("(")
    closing = text.find(")", opening)
    if opening < 0 or closing < 0:
        return modes
    declared = [p.strip() for p in text[opening + 1:closing].split(",") if p.strip()]
    if len(declared) != count:
        return modes
    return [p.split()[0] if p.split()[0] in ("out", "inout") else "" for p in declared]


def kesl_function_name(c_name, symbol=None):
    """`Light.add(int, out string)` for `__kesl__Light___add___int___string_r`; None
    for a name the back end did not write."""
    if not c_name or not c_name.startswith("__kesl__") or c_name.startswith("__kesl___"):
        return None
    parts = split_c_name(c_name[len("__kesl__"):])
    arguments = arguments_of(symbol) if symbol is not None else []
    is_method = bool(arguments) and arguments[0].name == "__kesl_this"
    owner = None
    if is_method and len(parts) >= 2:
        owner, parts = parts[0], parts[1:]
    name, params = parts[0], parts[1:]
    if owner is not None:
        owner_name = type_name(owner)
        if name == owner:
            name = owner_name
        elif name == "auto":
            name = "auto"
        elif name.startswith("destr_"):
            name = "~" + owner_name
        elif name == "op_asgn":
            name = "operator="
        else:
            name = unescape(name)
        name = owner_name + "." + name
    else:
        name = unescape(name)
    modes = parameter_modes(symbol, len(params)) if symbol is not None else [None] * len(params)
    shown = []
    for key, mode in zip(params, modes):
        kesl, by_reference, rank = split_key(key)
        kesl += "[]" * rank
        if by_reference:
            kesl = (mode or "inout") + " " + kesl
        shown.append(kesl)
    return name + "(" + ", ".join(shown) + ")"


def field_name(member):
    """The kesl name of a C member, or None for the runtime's own members."""
    if member.startswith("__kesl_kw_"):
        return member[len("__kesl_kw_"):]
    if member.startswith("__kesl_id_"):
        return unescape(member[len("__kesl_id_"):])
    if member.startswith("__kesl_out_"):
        return member[len("__kesl_out_"):]
    if member.startswith("__kesl_outx_"):
        return unescape(member[len("__kesl_outx_"):])
    if member.startswith("__kesl"):
        return None
    return member


# ---------------------------------------------------------------------------
# Automaton steps: the relax word names a resume point; the generated C maps
# it to a label (`__KESL_RELAX_CASE2(1, __kesl_label_1)`), the label's #line
# gives its kesl line, and the step around that line gives the name.
# ---------------------------------------------------------------------------

_resume_points = {}  # procedure name -> {relax value: (file, line)}


def _read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as text:
            return text.read().split("\n")
    except OSError:
        return None


def _c_file_of(symbol):
    """The generated C file that defines `symbol`."""
    path, _ = source_place(symbol)
    try:
        objfile = symbol.symtab.objfile.filename
    except (AttributeError, gdb.error, RuntimeError):
        objfile = ""
    if path is None:
        return None
    if path.endswith(".c"):
        return path
    base = os.path.basename(path) + ".c"
    for folder in (os.path.join(os.path.dirname(path), "tmp"),
                   os.path.join(os.path.dirname(os.path.dirname(objfile)), "tmp")):
        candidate = os.path.join(folder, base)
        if os.path.exists(candidate):
            return candidate
    return None


def resume_points(procedure):
    if procedure in _resume_points:
        return _resume_points[procedure]
    points = {}
    _resume_points[procedure] = points
    symbol = gdb.lookup_global_symbol(procedure)
    c_file = _c_file_of(symbol) if symbol is not None else None
    lines = _read_lines(c_file) if c_file else None
    if not lines:
        return points
    start = next((i for i, l in enumerate(lines) if re.match(r"void " + re.escape(procedure) + r"\(", l)), None)
    if start is None:
        return points
    cases = {}
    for line in lines[start:]:
        match = re.search(r"__KESL_RELAX_CASE2?(?:_S\([^,]*,|\()\s*([0-9]+),\s*(\w+)\)", line)
        if match:
            cases[match.group(2)] = int(match.group(1))
        elif "default:" in line:
            break
    place = (os.path.basename(c_file), 0)
    for number, line in enumerate(lines[start:], start=start + 1):
        directive = re.match(r'#line ([0-9]+) "(.*)"', line)
        if directive:
            place = (directive.group(2), int(directive.group(1)) - 1)
            continue
        place = (place[0], place[1] + 1) if place[0].endswith(".kesl") else (place[0], number)
        label = re.match(r"(\w+): ;", line)
        if label and label.group(1) in cases:
            points[cases.pop(label.group(1))] = place
            if not cases:
                break
    return points


def step_name(kesl_file, line, symbol):
    """The name of the step, loop or fixed block around a kesl line."""
    start, _ = source_place(symbol)
    folder = os.path.dirname(start) if start else "."
    path = kesl_file if os.path.isabs(kesl_file) else os.path.join(folder, os.path.basename(kesl_file))
    lines = _read_lines(path)
    if lines:
        for number in range(min(line, len(lines)), 0, -1):
            match = re.match(r"\s*(step|loop|fixed)\b\s*(\w*)", lines[number - 1])
            if match:
                return match.group(2) or f"{match.group(1)} at {os.path.basename(kesl_file)}:{number}"
    return f"at {os.path.basename(kesl_file)}:{line}"


def first_step(procedure):
    symbol = gdb.lookup_global_symbol(procedure)
    path, line = source_place(symbol) if symbol is not None else (None, 0)
    lines = _read_lines(path) if path and path.endswith(".kesl") else None
    for number in range(max(line, 1), len(lines or []) + 1):
        match = re.match(r"\s*(step|loop|fixed)\b\s*(\w*)", lines[number - 1])
        if match:
            return match.group(2) or f"{match.group(1)} at {os.path.basename(path)}:{number}"
    return "unknown"


def automaton_state(struct_value, key):
    """`in step green`, `before its first step`, or None for a type without automaton."""
    try:
        relax = int(struct_value["__kesl_relax"]) & 0xFFFFFFFF
    except gdb.error:
        return None
    running = " (running)" if relax & BUSY_BIT else ""
    relax &= ~BUSY_BIT
    procedure = "__kesl__" + key + "___auto"
    if relax == 0:
        # Not started: a run starts at the first step.
        return ("in step " + first_step(procedure) if running else "before its first step") + running
    point = resume_points(procedure).get(relax)
    if point is None:
        return f"at resume point {relax}" + running
    symbol = gdb.lookup_global_symbol(procedure)
    return "in step " + step_name(point[0], point[1], symbol) + running


# ---------------------------------------------------------------------------
# Pretty-printers.
# ---------------------------------------------------------------------------

def struct_tag(type_):
    type_ = type_.strip_typedefs()
    if type_.code != gdb.TYPE_CODE_STRUCT or type_.tag is None:
        return None
    return type_.tag


def string_text(pair):
    """The text of a string pair, or None for null."""
    ref = pair["ref"]
    if int(ref) == 0:
        return None
    length = int(ref[2])
    limit = gdb.parameter("print elements") or length
    shown = min(length, limit)
    units = gdb.selected_inferior().read_memory(int(ref) + 12, 2 * shown)
    text = bytes(units).decode("utf-16-le", "replace")
    return text + ("..." if shown < length else "")


class STRING_PRINTER:
    def __init__(self, value):
        self.value = value

    def to_string(self):
        text = string_text(self.value)
        return "null" if text is None else text

    def display_hint(self):
        return None if int(self.value["ref"]) == 0 else "string"


class ARRAY_PRINTER:
    def __init__(self, value, key):
        self.value = value
        self.element = type_name(key)

    def length(self):
        return 0 if int(self.value["ref"]) == 0 else int(self.value["ref"][2])

    def to_string(self):
        if int(self.value["ref"]) == 0:
            return "null"
        # An element type that is an array already reads `int[][3]`; the outer length goes first.
        name, brackets = re.match(r"(.*?)((?:\[\])*)$", self.element).groups()
        return f"{name}[{self.length()}]{brackets}"

    def children(self):
        elements = self.value["ptr"]
        for i in range(self.length()):
            yield f"[{i}]", elements[i]

    def display_hint(self):
        return "array"


class REFERENCE_PRINTER:
    """An auto or event reference: its type name and the fields it designates."""

    def __init__(self, value, key):
        self.value = value
        self.key = key

    def to_string(self):
        if int(self.value["ref"]) == 0:
            return "null"
        state = automaton_state(self.value["ptr"].dereference(), self.key)
        return type_name(self.key) + (" " + state if state else "")

    def children(self):
        if int(self.value["ref"]) == 0:
            return
        yield from fields_of(self.value["ptr"].dereference())


class UNTYPED_REFERENCE_PRINTER:
    """__kesl_ref_t, such as the current event: named by its type-information record."""

    def __init__(self, value):
        self.value = value

    def to_string(self):
        ref = self.value["ref"]
        if int(ref) == 0:
            return "null"
        record = gdb.Value(int(ref[1])).cast(gdb.lookup_type("char").pointer().pointer())
        return f"{record[0].string()} @{int(self.value['ptr']):#x}"


def fields_of(struct_value):
    """(kesl name, value) of each field the program declared; out lists by their own names."""
    for field in struct_value.type.strip_typedefs().fields():
        name = field_name(field.name or "")
        if name is not None:
            yield name, struct_value[field.name]


class STRUCT_PRINTER:
    """A struct value, or the data of an auto or event reached through `ptr`."""

    def __init__(self, value, tag):
        self.value = value
        self.tag = tag

    def to_string(self):
        key = self.tag[len("__kesl_kw_"):] if self.tag.startswith("__kesl_kw_") else self.tag
        key = key[len("__kesl_id_"):] if key.startswith("__kesl_id_") else key
        state = automaton_state(self.value, key)
        return unescape(key) + (" " + state if state else "")

    def children(self):
        yield from fields_of(self.value)


class SCALAR_PRINTER:
    def __init__(self, value, kind):
        self.value = value
        self.kind = kind

    def to_string(self):
        number = int(self.value)
        if self.kind == "__kesl_bool":
            return "true" if number else "false"
        if self.kind == "__kesl_char":
            if 0x20 <= number < 0xD800 and number not in (0x27, 0x5C):
                return f"'{chr(number)}'"
            return f"'\\u{number:04x}'"
        return str(number)


class REFERENCE_PARAMETER_PRINTER:
    """A by-reference parameter (`out string said`): the value it designates."""

    def __init__(self, value, inner):
        self.value = value
        self.inner = inner

    def to_string(self):
        return self.inner.to_string()

    def children(self):
        return self.inner.children() if hasattr(self.inner, "children") else iter(())

    def display_hint(self):
        return self.inner.display_hint() if hasattr(self.inner, "display_hint") else None


SCALARS = ("__kesl_bool", "__kesl_char", "__kesl_byte", "__kesl_sbyte")


def kesl_printer(value):
    type_ = value.type
    if type_.name in SCALARS:
        return SCALAR_PRINTER(value, type_.name)
    stripped = type_.strip_typedefs()
    if stripped.code == gdb.TYPE_CODE_PTR:
        target = stripped.target()
        if struct_tag(target) and int(value) != 0 and struct_tag(target).startswith("__kesl_ref_") \
                and struct_tag(target) != "__kesl_ref_t":
            inner = kesl_printer(value.dereference())
            if inner is not None:
                return REFERENCE_PARAMETER_PRINTER(value, inner)
        return None
    tag = struct_tag(type_)
    if tag is None:
        return None
    if tag == "__kesl_ref_string":
        return STRING_PRINTER(value)
    if tag == "__kesl_ref_t":
        return UNTYPED_REFERENCE_PRINTER(value)
    if tag.startswith("__kesl_array_"):
        return ARRAY_PRINTER(value, tag[len("__kesl_array_"):])
    if tag.startswith("__kesl_ref_"):
        return REFERENCE_PRINTER(value, tag[len("__kesl_ref_"):])
    if tag.startswith("__kesl_kw_") or tag.startswith("__kesl_id_") or not tag.startswith("_"):
        if tag == "string":
            return None
        return STRUCT_PRINTER(value, tag)
    return None


# ---------------------------------------------------------------------------
# a[i] on arrays.
# ---------------------------------------------------------------------------

class ARRAY_INDEX_WORKER(gdb.xmethod.XMethodWorker):
    def get_arg_types(self):
        return [gdb.lookup_type("long long")]

    def get_result_type(self, array, index):
        return array["ptr"].dereference().type

    def __call__(self, array, index):
        if int(array["ref"]) == 0:
            raise gdb.error("null array")
        length = int(array["ref"][2])
        if not 0 <= int(index) < length:
            raise gdb.error(f"index {int(index)} out of bounds for length {length}")
        return array["ptr"][index]


class ARRAY_INDEX_MATCHER(gdb.xmethod.XMethodMatcher):
    def __init__(self):
        super().__init__("kesl arrays")

    def match(self, class_type, method_name):
        tag = struct_tag(class_type)
        if method_name == "operator[]" and tag and tag.startswith("__kesl_array_"):
            return [ARRAY_INDEX_WORKER()]
        return None


# ---------------------------------------------------------------------------
# Frames.
# ---------------------------------------------------------------------------

class KESL_ARGUMENT:
    def __init__(self, symbol, frame):
        self.sym = symbol
        self.frame = frame

    def symbol(self):
        return self.sym

    def value(self):
        return self.frame.read_var(self.sym)


class KESL_FRAME(FrameDecorator):
    def __init__(self, base):
        super().__init__(base)
        self.base = base

    def function(self):
        frame = self.base.inferior_frame()
        name = frame.name()
        kesl = kesl_function_name(name, frame.function()) if name else None
        return kesl if kesl else self.base.function()

    def frame_args(self):
        frame = self.base.inferior_frame()
        if not (frame.name() or "").startswith("__kesl__"):
            return self.base.frame_args()
        try:
            block = frame.block()
        except RuntimeError:
            return self.base.frame_args()
        while block is not None and block.function is None:
            block = block.superblock
        if block is None:
            return self.base.frame_args()
        return [KESL_ARGUMENT(s, frame) for s in block if s.is_argument and s.name != "__kesl_this"]


class KESL_FRAME_FILTER:
    def __init__(self):
        self.name = "kesl"
        self.priority = 100
        self.enabled = True
        gdb.frame_filters[self.name] = self

    def filter(self, frames):
        return map(KESL_FRAME, frames)


# ---------------------------------------------------------------------------
# $this and the receiver's fields.
# ---------------------------------------------------------------------------

_receiver_names = []


def receiver_of(frame):
    try:
        this = frame.read_var("__kesl_this")
    except (ValueError, gdb.error, RuntimeError):
        return None
    return this.dereference()


def update_receiver(*_):
    global _receiver_names
    for name in _receiver_names:
        gdb.set_convenience_variable(name, None)
    _receiver_names = []
    try:
        frame = gdb.selected_frame()
    except gdb.error:
        return
    this = receiver_of(frame)
    if this is None:
        return
    gdb.set_convenience_variable("this", this)
    _receiver_names.append("this")
    data = this
    tag = struct_tag(this.type)
    if tag and tag.startswith("__kesl_ref_"):
        if int(this["ref"]) == 0:
            return
        data = this["ptr"].dereference()
    for name, value in fields_of(data):
        if re.fullmatch(r"[A-Za-z_]\w*", name):
            gdb.set_convenience_variable(name, value)
            _receiver_names.append(name)


class KESL_SELECTION(gdb.Command):
    """Sets $this and $FIELD for the selected frame's receiver (done at every stop
    and before every prompt; for scripts that select frames in batch mode)."""

    def __init__(self):
        super().__init__("kesl-this", gdb.COMMAND_DATA)

    def invoke(self, argument, from_tty):
        update_receiver()
        if "this" in _receiver_names:
            gdb.write(", ".join("$" + n for n in _receiver_names) + "\n")
        else:
            gdb.write("no receiver in this frame\n")


def on_stop(_event):
    # Array indexing needs C++ expression rules; the switch is made once, the
    # first time the program stops, with gdb's one-time note about the frame's
    # language read into a string rather than shown.
    if gdb.parameter("language") != "c++":
        gdb.execute("set language c++", to_string=True)
        gdb.execute("frame", to_string=True)
    update_receiver()


def register(objfile):
    gdb.printing.register_pretty_printer(objfile, kesl_printer, replace=True)


_registered = globals().get("_registered", False)
if not _registered:
    _registered = True
    gdb.xmethod.register_xmethod_matcher(None, ARRAY_INDEX_MATCHER(), replace=True)
    KESL_FRAME_FILTER()
    KESL_SELECTION()
    gdb.events.stop.connect(on_stop)
    gdb.events.before_prompt.connect(update_receiver)
register(gdb.current_objfile())
