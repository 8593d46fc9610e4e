#pragma once

// Type bytes of the items of a Push action.

#include <cstdint>

// The type byte of an ActionPush item: which payload follows it. Types 8 and 9 name a string of
// the block's constant pool by an 8-bit or a 16-bit index.
enum PushType : uint8_t {
    kPushString = 0,
    kPushFloat = 1,
    kPushNull = 2,
    kPushUndefined = 3,
    kPushRegister = 4,
    kPushBoolean = 5,
    kPushDouble = 6,
    kPushInteger = 7,
    kPushConstant8 = 8,
    kPushConstant16 = 9,
};
