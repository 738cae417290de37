// runtime_bench.cpp - what the runtime's hot paths cost, each as a multiple
// of the plain operation it replaces, both timed in the same run:
//
//   tracked allocation + release  vs  malloc + free        (1k, 1M live blocks)
//   send                          vs  an indirect call
//   post with its drain           vs  deque push + pop + an indirect call
//   out call to 10 subscribers    vs  10 indirect calls
//
// The runtime side is driven exactly as generated C drives it. Each pair is
// measured in alternating rounds and the fastest round of each side counts.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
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
double nanoseconds_per_op(F&& body, long ops) {
    auto start = clock_type::now();
    body();
    std::chrono::duration<double, std::nano> elapsed = clock_type::now() - start;
    return elapsed.count() / static_cast<double>(ops);
}

constexpr int kRounds = 7;

struct RESULT {
    double subject;
    double baseline;
};

// Alternates the two sides so that drifts of the machine hit both.
template <typename S, typename B>
RESULT compare(S&& subject, B&& baseline, long ops) {
    RESULT best{1e30, 1e30};
    for (int round = 0; round < kRounds; ++round) {
        best.baseline = std::min(best.baseline, nanoseconds_per_op(baseline, ops));
        best.subject = std::min(best.subject, nanoseconds_per_op(subject, ops));
    }
    return best;
}

void print_result(const char* what, const char* baseline, RESULT r, const char* target) {
    std::printf("%-44s %7.2f ns  %-34s %7.2f ns  ratio %5.2fx  %s\n", what, r.subject, baseline, r.baseline,
                r.subject / r.baseline, target);
}

// A cheap deterministic index sequence, the same for both sides.
struct XORSHIFT {
    uint32_t state = 2463534242u;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// ---- Tracked allocation + release at a given number of live blocks. ----

constexpr __kesl_int kPayload = 16;  // a small object: 24-byte block

void bench_allocation(long live, long ops, const char* label) {
    std::vector<__kesl_int*> tracked(static_cast<size_t>(live));
    std::vector<void*> plain(static_cast<size_t>(live));
    for (auto& block : tracked)
        block = __kesl_alloc(kPayload, g_ti_actor);
    for (auto& block : plain)
        block = std::malloc(8 + kPayload);

    // Each step releases a pseudo-randomly chosen live block and allocates
    // its replacement, so the number of live blocks stays constant.
    auto subject = [&] {
        XORSHIFT pick;
        for (long i = 0; i < ops; ++i) {
            __kesl_int*& slot = tracked[pick.next() % static_cast<uint32_t>(live)];
            __kesl_free(slot);
            slot = __kesl_alloc(kPayload, g_ti_actor);
        }
    };
    auto baseline = [&] {
        XORSHIFT pick;
        for (long i = 0; i < ops; ++i) {
            void*& slot = plain[pick.next() % static_cast<uint32_t>(live)];
            std::free(slot);
            slot = std::malloc(8 + kPayload);
        }
    };
    print_result(label, "malloc + free", compare(subject, baseline, ops), "(target <= 2x)");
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
    print_result("send", "indirect call", compare(subject, baseline, ops), "(target <= 3x)");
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
    print_result("post with its drain (64 per layer)", "deque push + pop + indirect call",
                 compare(subject, baseline, batches * kPostBatch), "(target <= 2x)");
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

}  // namespace

// The benchmark is itself a program of the runtime: its entry calls this,
// and the leak report afterwards shows whether the benchmark released all.
extern "C" __kesl_int __kesl__main___string_a(__kesl_ref_t args) {
    std::printf("kesl runtime benchmark: fastest of %d alternating rounds per side\n", kRounds);
    bench_allocation(1000, 2000000, "tracked alloc + release, 1k live blocks");
    bench_allocation(1000000, 2000000, "tracked alloc + release, 1M live blocks");
    bench_send(5000000);
    bench_post(50000);
    bench_out_call(1000000);
    __KESL_DEC_REF(args);
    return 0;
}
