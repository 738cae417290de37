"""Automata and events for generate.py: their source and their model.

The model follows the language's delivery rules:
- `send E(..) to x` opens a post layer, runs x's body with E as the current event, then
  delivers the layer's queued posts first in, first out (posts made while the layer
  drains join the same queue) and closes the layer;
- `post E(..) to x` queues a delivery in the current layer;
- calling an out list delivers its event to each subscription in the order the
  subscriptions were first made: at once for `+=` and `+= send`, as a post for `+= post`;
  subscribing a target twice keeps the first subscription, `-=` removes it;
- a call delivers to the subscriptions the list holds when it starts: one removed before
  its turn (by an earlier subscriber's handler, or its own earlier in a nested call) gets
  nothing, one made during the call (a new one, even for a target just removed) waits for
  the next call;
- the first `on E` (or `otherwise`, which takes any event) that runs while the event is
  current takes it: its block sees it as `event`, and no later block does;
- a body resumes where it relaxed: `relax;` at the start of its step, `relax step;` right
  after the statement with the step's locals kept, `relax name;` at step `name`; a step
  that ends without relaxing falls into the next one, and the end of the last step
  makes the next run start at the first step again.

Generated automata only send and post to automata of later types, so no delivery can
re-enter a running body and every run ends. An automaton may also hold one earlier
automaton that has an out list (field `u<i>`, set by main and cleared before main
returns, so that no cycle outlives it): its handlers subscribe and unsubscribe
themselves and their peers on that list, also while the list's call is delivering to
them. Every segment of a step ends in an `on`
chain closed by `otherwise`, so each delivered event is taken by the first segment
that runs.
"""
from collections import deque


class Event:
    __slots__ = ("type", "v")

    def __init__(self, type_, v):
        self.type, self.v = type_, v


class Instance:
    def __init__(self, auto, fields_env):
        self.auto = auto
        self.fields = fields_env
        self.step = 0
        self.segment = 0
        self.step_env = None
        self.subscribers = []  # [target instance, synchronous] in subscription order

    def subscribe(self, target, synchronous):
        if all(node[0] is not target for node in self.subscribers):
            self.subscribers.append([target, synchronous])

    def unsubscribe(self, target):
        for i, node in enumerate(self.subscribers):
            if node[0] is target:
                del self.subscribers[i]
                return


class World:
    """The run-time state the model shares between main and every body."""

    def __init__(self):
        self.layers = []
        self.current = None

    def send(self, event, target):
        self.layers.append(deque())
        self.deliver(event, target)
        queue = self.layers[-1]
        while queue:
            self.deliver(*queue.popleft())
        self.layers.pop()

    def post(self, event, target):
        self.layers[-1].append((event, target))

    def out_call(self, publisher, event):
        for node in list(publisher.subscribers):
            if all(held is not node for held in publisher.subscribers):
                continue  # removed before its turn
            target, synchronous = node
            if synchronous:
                self.deliver(event, target)
            else:
                self.post(event, target)

    def deliver(self, event, target):
        self.current = event
        target.auto.run(target, self)
        self.current = None


class Auto:
    """One automaton type: fields `n` and one reference per later type it talks to."""

    def __init__(self, gen, index, events, later):
        self.gen, self.index, self.events = gen, index, events
        self.name = f"A{index}"
        self.peers = later  # list of Auto
        self.up = None  # an earlier Auto with an out list, whose list the handlers change
        self.steps = []  # (name, segments [(stmt run, chain run)], ending)
        self.source = []
        self.n0 = gen.rng.randint(-5, 5)
        # An out list only where there are later automata to subscribe to it.
        self.out_event = gen.rng.choice(events) if later and gen.rng.random() < 0.7 else None

    def build(self, Scope, Env):
        g, r = self.gen, self.gen.rng
        lines = [f"auto {self.name} {{", f"  int n = {self.n0};"]
        lines += [f"  {p.name} q{p.index};" for p in self.peers]
        if self.up:
            lines.append(f"  {self.up.name} u{self.up.index};")
        if self.out_event:
            lines.append(f"  out {self.out_event} outs;")
        count = r.randint(1, 3)
        names = [f"st{k}" for k in range(count)]
        for k in range(count):
            segments, body = [], []
            scope = Scope()
            scope.vars["n"] = "int"
            for seg in range(r.randint(1, 2)):
                if seg:
                    body.append("relax step;")
                # Statements straight in the step: their locals live on across
                # `relax step;` and later segments may use them.
                stmts = [g.stmt(scope, 1, False, False) for _ in range(r.randint(0, 3))]
                for lines_, _ in stmts:
                    body += lines_
                chain_lines, chain_run = self.chain(scope, Scope)
                body += chain_lines
                runs = [run for _, run in stmts]
                segments.append((lambda env, runs=runs: [run(env) for run in runs], chain_run))
            ending = r.choice(["relax", "relax", "fall", "named"])
            target = None
            if ending == "relax":
                body.append("relax;")
            elif ending == "named":
                target = r.randrange(count)
                body.append(f"relax {names[target]};")
            lines += [f"  step {names[k]} {{"] + ["    " + l for l in body] + ["  }"]
            self.steps.append((names[k], segments, ending, target))
        lines.append("}")
        self.source = lines

    def chain(self, scope, Scope):
        """`on` blocks for some event types, then `otherwise`: (lines, run(env, world))."""
        g, r = self.gen, self.gen.rng
        handled = [e for e in self.events if r.random() < 0.6]
        parts, lines = [], []
        for e in handled:
            body_lines, body_run = self.handler(scope, Scope, e)
            lines += [f"on {e} {{"] + ["  " + l for l in body_lines] + ["}"]
            parts.append((e, body_run))
        tag = f"{self.name}?"
        changes = []
        if self.up and r.random() < 0.5:
            texts = [self.list_change(changes) for _ in range(r.randint(1, 2))]
            lines += [f'otherwise {{ print("{tag}"); {" ".join(texts)} }}']
        else:
            lines += [f'otherwise {{ print("{tag}"); }}']

        def run(env, world, parts=parts, tag=tag, changes=changes):
            for e, body_run in parts:
                if world.current is not None and world.current.type == e:
                    event, world.current = world.current, None
                    local = type(env)(env)
                    local.declare("event", event)
                    body_run(local, world)
            if world.current is not None:
                world.current = None
                g.out.append(tag)
                for _, _, change, _ in changes:
                    change(env)
        return lines, run

    def handler(self, scope, Scope, event_type):
        g, r = self.gen, self.gen.rng
        inner = Scope(scope)
        inner.vars["event.v"] = "int"
        tag = f"{self.name}.{event_type}:"
        printed = (f'print("{tag}");', f"print(event.v);", 'print(" ");')
        stmts = g.block(inner, 1, r.randint(0, 2), pure=False)
        lines = list(printed) + stmts[0]
        deliveries = []
        if self.up:
            for _ in range(r.randint(0, 3)):
                lines.append(self.list_change(deliveries))
        # An owner of an out list calls it from most handlers, so that calls during which
        # the subscribers change the list are common.
        forced_out = self.out_event is not None and r.random() < 0.6
        for k in range(max(r.randint(0, 2) if self.peers else 0, 1 if forced_out else 0)):
            peer = r.choice(self.peers)
            e = r.choice(self.events)
            v = g.expr_int(inner, 1, True)
            how = "out" if forced_out and k == 0 else \
                r.choice(["send", "post"] + (["out"] * 2 if self.out_event else []))
            if how == "out":
                e = self.out_event
                lines.append(f"outs({v[0]});")
            else:
                lines.append(f"{how} {e}({v[0]}) to q{peer.index};")
            deliveries.append((how, e, v, peer))

        def run(env, world, stmts=stmts, deliveries=deliveries, tag=tag):
            g.out.append(f"{tag}{env.box('event')[0].v} ")
            stmts[1](env)
            for how, e, v, peer in deliveries:
                if how == "change":
                    v(env)
                    continue
                target = env.box(f"q{peer.index}")[0]
                event = Event(e, v[1](env))
                if how == "out":
                    world.out_call(env.box("this")[0], event)
                elif how == "send":
                    world.send(event, target)
                else:
                    world.post(event, target)
        return lines, run

    def list_change(self, deliveries):
        """A statement that subscribes or unsubscribes this automaton or one of its peers on
        the earlier automaton's out list; its run is added to `deliveries`, in order."""
        r = self.gen.rng
        who = r.choice(["this"] + [f"q{p.index}" for p in self.peers])
        owner = f"u{self.up.index}"
        if r.random() < 0.5:
            mode = r.choice(["", "send ", "post "])

            def run(env, owner=owner, who=who, sync=mode != "post "):
                env.box(owner)[0].subscribe(env.box(who)[0], sync)
            text = f"{owner}.outs += {mode}{who};"
        else:
            def run(env, owner=owner, who=who):
                env.box(owner)[0].unsubscribe(env.box(who)[0])
            text = f"{owner}.outs -= {who};"
        deliveries.append(("change", None, run, None))
        return text

    def run(self, inst, world):
        k, seg, env = inst.step, inst.segment, inst.step_env
        inst.segment, inst.step_env = 0, None
        while k < len(self.steps):
            _, segments, ending, target = self.steps[k]
            if seg == 0:
                env = type(inst.fields)(inst.fields)
            stmts_run, chain_run = segments[seg]
            stmts_run(env)
            chain_run(env, world)
            if seg + 1 < len(segments):
                # `relax step;` ahead: resume right after it with the step's locals.
                inst.step, inst.segment, inst.step_env = k, seg + 1, env
                return
            seg = 0
            if ending == "relax":
                inst.step = k
                return
            if ending == "named":
                inst.step = target
                return
            k += 1
        inst.step = 0
