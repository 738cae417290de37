// Event instructions: send, post, out call, subscription to and removal from an out
// list, and the test of the current event.
#pragma once

#include "backend/c_generator.h"
#include "backend/function_state.h"

void write_send(C_GENERATOR& generator, const FUNCTION_STATE& state, int index);
void write_post(C_GENERATOR& generator, const FUNCTION_STATE& state, int index);
void write_out_call(C_GENERATOR& generator, const FUNCTION_STATE& state, int index);
// OP_SUBSCRIBE, OP_SUBSCRIBE_QUEUED and OP_UNSUBSCRIBE.
void write_subscription(C_GENERATOR& generator, const FUNCTION_STATE& state, int index);
void write_on_event(C_GENERATOR& generator, const FUNCTION_STATE& state, int index);
