// Standard input read as keys from a file and from a pipe: the output of
// the keys taken so far is flushed before the keys of a new read are taken
// (whoever feeds the stream may wait for it), and only then: the keys of
// one read come without a flush between them.
#include "host/win/handle_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "host/testing/fakes.h"

namespace lapscope {
namespace {

// A file holding bytes, open for reading; it goes when its handle closes.
HANDLE FileOf(const std::string& bytes) {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, dir) == 0 || GetTempFileNameW(dir, L"hk", 0, name) == 0) return nullptr;
  const HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  DWORD put = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  return h;
}

// The reading end of a pipe that holds bytes, its writing end closed.
HANDLE PipeOf(const std::string& bytes) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, 0)) return nullptr;
  DWORD put = 0;
  WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(write);
  return read;
}

struct StreamCase {
  const char* what;
  HANDLE (*make)(const std::string& bytes);
};

TEST(HandleKeysTest, TheOutputGoesOutBeforeTheKeysOfANewReadAreTaken) {
  const StreamCase cases[] = {{"a file", FileOf}, {"a pipe", PipeOf}};
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HANDLE handle = c.make("ab");
    ASSERT_NE(handle, nullptr);
    {
      WinClock clock(nullptr);
      FakeByteSink out;
      HandleKeys keys(handle, clock, &out);
      EXPECT_EQ(out.flushes, 0);
      std::optional<PcKey> key;
      while (!(key = keys.TakeKey()) && !keys.Ended()) keys.Wait();
      ASSERT_TRUE(key);
      EXPECT_EQ(key->code, 'a');
      EXPECT_EQ(out.flushes, 1) << "not flushed before the read that brought the key";
      key = keys.TakeKey();
      ASSERT_TRUE(key);
      EXPECT_EQ(key->code, 'b');
      EXPECT_EQ(out.flushes, 1) << "flushed again between the keys of one read";
    }
    CloseHandle(handle);
  }
}

}  // namespace
}  // namespace lapscope
