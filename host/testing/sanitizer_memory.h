#pragma once
// LAPSCOPE_SANITIZER_MEMORY is defined where a sanitizer's shadow memory is
// built in (AddressSanitizer, ThreadSanitizer, MemorySanitizer): an address
// space limit then leaves it no room, and a test that sets one skips.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LAPSCOPE_SANITIZER_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LAPSCOPE_SANITIZER_MEMORY 1
#endif
#endif
