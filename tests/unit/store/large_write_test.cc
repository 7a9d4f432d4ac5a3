// A write of more than the most one call may ask for (macOS refuses a call of
// more than INT_MAX bytes) goes to the disk in pieces no larger than that.

#include "project_io/store/atomic_write.h"

#include "project_io/store/disk.h"
#include "support/temp_dir.h"
#include "util/transfer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>

namespace vemba_core::project_io {
namespace {

using vemba_test::TempDir;

// Takes every write whole without reading it, so that the bytes may be
// untouched pages that cost no memory; counts what each call asked for.
class AcceptingDisk final : public Disk {
 public:
  AcceptingDisk() { use_disk(this); }
  ~AcceptingDisk() override { use_disk(nullptr); }
  AcceptingDisk(const AcceptingDisk&) = delete;
  AcceptingDisk& operator=(const AcceptingDisk&) = delete;

  ssize_t write(int, const void*, std::size_t size) override {
    largest = std::max(largest, size);
    total += size;
    return static_cast<ssize_t>(size);
  }

  std::size_t largest = 0;
  std::size_t total = 0;
};

TEST(LargeWrite, AsksForAtMostTheBoundACall) {
  const std::size_t size = vemba_util::kMaxTransfer * 2 + 3;
  void* pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  TempDir dir;
  {
    AcceptingDisk disk;
    EXPECT_TRUE(atomic_write(dir / "big", std::string_view(static_cast<const char*>(pages), size)));
    EXPECT_EQ(disk.largest, vemba_util::kMaxTransfer);
    EXPECT_EQ(disk.total, size);
  }
  ::munmap(pages, size);
}

}  // namespace
}  // namespace vemba_core::project_io
