// A test program linked with this runs as on a file system that makes no file without a name (FAT,
// exFAT through FUSE, NFS, an older kernel): every save in it meets the writer's named temporaries.
#include "support/unnamed_files.h"

#include <gtest/gtest.h>

namespace {

class NoUnnamedFiles : public ::testing::Environment {
  public:
    void SetUp() override {
        const std::string why = qv_unnamed::refuse();
        if (!why.empty()) GTEST_SKIP() << why;
    }
};

::testing::Environment* const no_unnamed_files = ::testing::AddGlobalTestEnvironment(new NoUnnamedFiles);

} // namespace
