// runtime_bench.cpp - what the runtime's hot paths cost, each as a multiple
// of the plain operation it replaces, both timed in the same run:
//
//   tracked allocation + release  vs  malloc + free        (1k, 1M live blocks)
//   send                          vs  an indirect call
//   post with its drain           vs  deque push + pop + an indirect call
//   out call to 10 subscribers    vs  10 indirect calls
//
// The runtime side is driven exactly as generated C drives it.
//
// The machines this runs on are noisy (other jobs come and go), so a single
// timing or the fastest of a few says little. Each case runs many short
// rounds; every round times both sides back to back, in alternating order,
// so a disturbance hits both sides of a round alike and neither side always
// runs first. What is printed per case:
//   - the median time per operation of each side;
//   - their ratio, the headline figure;
//   - the spread of the per-round ratios (10th to 90th percentile), which
//     shows how far the headline can be trusted;
//   - the ratio of the two fastest rounds, the figure of a quiet machine.
//
// Usage: runtime_bench [rounds [case]]   (case: alloc1k alloc1m send post out)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#pragma pack(push)
#include "kesl_runtime.h"
#pragma pack(pop)

// ---- The records and types a compiled program would bring. ----

extern "C" {
void __kesl__string___destr_string(void*);
void* __kesl_ti_string[] = {const_cast<char*>("string"), reinterpret_cast<void*>(&__kesl__string___destr_string)};
}

namespace {

void destroy_nothing(void*) {}
void* g_ti_msg[] = {const_cast<char*>("Msg"), reinterpret_cast<void*>(&destroy_nothing), reinterpret_cast<void*>(7)};
void* g_ti_actor[] = {const_cast<char*>("Actor"), reinterpret_cast<void*>(&destroy_nothing)};

#pragma pack(push, 1)
struct ACTOR {
    __kesl_int relax;
    void* out_changed;
    __kesl_int received;
};
#pragma pack(pop)

__kesl_ref_t new_block(void** record, __kesl_int payload) {
    __kesl_int* block = __kesl_alloc(payload, record);
    return __kesl_ref_t{block, block + 2};
}

ACTOR* actor_of(__kesl_ref_t* pair) { return static_cast<ACTOR*>(pair->ptr); }

// The automaton procedure of every case: one delivery, counted.
__attribute__((noinline)) void handler(__kesl_ref_t* self) { ++actor_of(self)->received; }

// Read through a volatile so the compiler cannot turn the baseline's
// indirect call into a direct or inlined one.
__kesl_auto_proc_t volatile g_handler = handler;

using clock_type = std::chrono::steady_clock;

template <typename F>
double nanoseconds_per_op(F& body, long ops) {
    auto start = clock_type::now();
    body();
    std::chrono::duration<double, std::nano> elapsed = clock_type::now() - start;
    return elapsed.count() / static_cast<double>(ops);
}

int g_rounds = 41;
const char* g_only = nullptr;  // run one case only (for profiling)

bool selected(const char* name) { return g_only == nullptr || std::strcmp(g_only, name) == 0; }

struct SERIES {
    std::vector<double> subject, baseline;
};

// Value at fraction q (0..1) of the sorted values, nearest rank.
double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[rank];
}

// One untimed round per side first: tables, caches and the heap settle.
template <typename S, typename B>
SERIES compare(S&& subject, B&& baseline, long ops) {
    SERIES series;
    subject();
    baseline();
    for (int round = 0; round < g_rounds; ++round) {
        double s, b;
        if (round % 2 == 0) {
            b = nanoseconds_per_op(baseline, ops);
            s = nanoseconds_per_op(subject, ops);
        } else {
            s = nanoseconds_per_op(subject, ops);
            b = nanoseconds_per_op(baseline, ops);
        }
        series.subject.push_back(s);
        series.baseline.push_back(b);
    }
    return series;
}

void print_header() {
    std::printf("%-40s %9s %9s  %6s  %-13s  %6s  %s\n", "case (subject vs baseline)", "subject", "baseline",
                "ratio", "p10-p90", "fastest", "target");
}

void print_result(const char* what, const char* baseline, const SERIES& series, const char* target) {
    std::vector<double> ratios;
    for (size_t i = 0; i < series.subject.size(); ++i)
        ratios.push_back(series.subject[i] / series.baseline[i]);
    double subject = quantile(series.subject, 0.5);
    double base = quantile(series.baseline, 0.5);
    double fastest = quantile(series.subject, 0.0) / quantile(series.baseline, 0.0);
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.2f-%.2f", quantile(ratios, 0.1), quantile(ratios, 0.9));
    std::printf("%-40s %6.2f ns %6.2f ns  %5.2fx  %-13s  %5.2fx  %s\n", what, subject, base, subject / base, spread,
                fastest, target);
    std::printf("  %-38s baseline: %s\n", "", baseline);
}

// A cheap deterministic index sequence. Each side owns one generator seeded
// alike and both make the same number of steps per round, so both sides
// visit the same slots in the same order, round after round.
struct XORSHIFT {
    uint32_t state = 2463534242u;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // A slot in 0..n-1 by multiply and shift: a division would add tens of
    // cycles to both sides and make the ratio look better than it is.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>((uint64_t{next()} * n) >> 32); }
};

// ---- Tracked allocation + release at a given number of live blocks. ----

constexpr __kesl_int kPayload = 16;  // a small object: 24-byte block

void bench_allocation(uint32_t live, long ops, const char* label) {
    // Both sides keep `live` blocks of the same size alive, allocated in
    // alternation so that their heap layouts match, and each step frees a
    // pseudo-randomly chosen block and allocates its replacement, so the
    // number of live blocks stays constant.
    std::vector<__kesl_int*> tracked(live);
    std::vector<void*> plain(live);
    for (uint32_t i = 0; i < live; ++i) {
        tracked[i] = __kesl_alloc(kPayload, g_ti_actor);
        plain[i] = std::malloc(8 + kPayload);
    }
    XORSHIFT tracked_pick, plain_pick;
    auto subject = [&] {
        for (long i = 0; i < ops; ++i) {
            __kesl_int*& slot = tracked[tracked_pick.below(live)];
            __kesl_free(slot);
            slot = __kesl_alloc(kPayload, g_ti_actor);
        }
    };
    auto baseline = [&] {
        for (long i = 0; i < ops; ++i) {
            void*& slot = plain[plain_pick.below(live)];
            std::free(slot);
            slot = std::malloc(8 + kPayload);
        }
    };
    print_result(label, "malloc + free, same slots in the same order", compare(subject, baseline, ops),
                 "<= 2x");
    for (auto* block : tracked)
        __kesl_free(block);
    for (auto* block : plain)
        std::free(block);
}

// ---- send: the statement sequence generated C prints. ----

void bench_send(long ops) {
    __kesl_ref_t target = new_block(g_ti_actor, sizeof(ACTOR));
    __kesl_ref_t event = new_block(g_ti_msg, 4);
    auto subject = [&] {
        for (long i = 0; i < ops; ++i) {
            __kesl_add_post_layer();
            __kesl_cur_event = event;
            __KESL_INC_REF(__kesl_cur_event);
            handler(&target);
            __KESL_DEC_REF(__kesl_cur_event);
            __kesl_cur_event.ptr = __kesl_cur_event.ref = 0;
            __kesl_remove_post_layer();
        }
    };
    auto baseline = [&] {
        for (long i = 0; i < ops; ++i)
            g_handler(&target);
    };
    print_result("send", "indirect call", compare(subject, baseline, ops), "<= 3x");
    __KESL_DEC_REF(event);
    __KESL_DEC_REF(target);
}

// ---- post and drain, in batches posted within one layer. ----

constexpr long kPostBatch = 64;

struct PLAIN_ENTRY {
    __kesl_ref_t event;
    __kesl_ref_t target;
    __kesl_auto_proc_t procedure;
};

void bench_post(long batches) {
    __kesl_ref_t target = new_block(g_ti_actor, sizeof(ACTOR));
    __kesl_ref_t event = new_block(g_ti_msg, 4);
    std::deque<PLAIN_ENTRY> queue;
    auto subject = [&] {
        for (long b = 0; b < batches; ++b) {
            __kesl_add_post_layer();
            for (long i = 0; i < kPostBatch; ++i) {
                __KESL_INC_REF(event);
                __KESL_INC_REF(target);
                __kesl_post_event(event, target, handler);
            }
            __kesl_remove_post_layer();
        }
    };
    auto baseline = [&] {
        for (long b = 0; b < batches; ++b) {
            for (long i = 0; i < kPostBatch; ++i)
                queue.push_back(PLAIN_ENTRY{event, target, g_handler});
            while (!queue.empty()) {
                PLAIN_ENTRY& entry = queue.front();
                entry.procedure(&entry.target);
                queue.pop_front();
            }
        }
    };
    print_result("post with its drain (64 per layer)", "std::deque push + pop + indirect call",
                 compare(subject, baseline, batches * kPostBatch), "<= 2x");
    __KESL_DEC_REF(event);
    __KESL_DEC_REF(target);
}

// ---- out call to 10 synchronous subscribers. ----

constexpr int kSubscribers = 10;

void bench_out_call(long ops) {
    __kesl_ref_t owner = new_block(g_ti_actor, sizeof(ACTOR));
    actor_of(&owner)->out_changed = nullptr;
    __kesl_ref_t subscribers[kSubscribers];
    for (auto& s : subscribers) {
        s = new_block(g_ti_actor, sizeof(ACTOR));
        __KESL_INC_REF(s);
        __kesl_add_out_list(&actor_of(&owner)->out_changed, s, handler, 0);
    }
    __kesl_ref_t event = new_block(g_ti_msg, 4);
    auto subject = [&] {
        for (long i = 0; i < ops; ++i) {
            __KESL_INC_REF(event);
            __kesl_out_call(actor_of(&owner)->out_changed, event);
        }
    };
    auto baseline = [&] {
        for (long i = 0; i < ops; ++i) {
            for (auto& s : subscribers)
                g_handler(&s);
        }
    };
    print_result("out call, 10 subscribers", "10 indirect calls", compare(subject, baseline, ops), "");
    __kesl_release_out_list(&actor_of(&owner)->out_changed);
    for (auto& s : subscribers)
        __KESL_DEC_REF(s);
    __KESL_DEC_REF(event);
    __KESL_DEC_REF(owner);
}

// The program's arguments are kesl strings: length word, then UTF-16 units.
std::string argument(__kesl_ref_t args, int i) {
    auto* element = static_cast<__kesl_ref_t*>(args.ptr) + i;
    std::string text;
    for (__kesl_int k = 0; k < element->ref[2]; ++k)
        text += static_cast<char>(reinterpret_cast<const __kesl_char*>(element->ref + 3)[k]);
    return text;
}

}  // namespace

// The benchmark is itself a program of the runtime: its entry calls this,
// and the leak report afterwards shows whether the benchmark released all.
extern "C" __kesl_int __kesl__main___string_a(__kesl_ref_t args) {
    static std::string only;
    if (args.ref[2] >= 1)
        g_rounds = std::max(3, std::atoi(argument(args, 0).c_str()));
    if (args.ref[2] >= 2) {
        only = argument(args, 1);
        g_only = only.c_str();
    }
    std::printf("kesl runtime benchmark: %d interleaved rounds per case, medians per operation\n", g_rounds);
    print_header();
    if (selected("alloc1k"))
        bench_allocation(1000, 1000000, "tracked alloc + release, 1k live blocks");
    if (selected("alloc1m"))
        bench_allocation(1000000, 100000, "tracked alloc + release, 1M live blocks");
    if (selected("send"))
        bench_send(10000000);
    if (selected("post"))
        bench_post(25000);
    if (selected("out"))
        bench_out_call(500000);
    __KESL_DEC_REF(args);
    return 0;
}
