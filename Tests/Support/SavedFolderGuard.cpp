// Linked into every test program that reaches the engine: the saved-data root used without -SavedDir= becomes a
// temporary folder of the program's own, so no test can write into the project's Saved/ (a developer's settings), and
// a test during which anything lands there fails, naming what it wrote. Tests pass their own -SavedDir=.
#include "Engine/Core/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
class FSavedFolderGuard : public ::testing::EmptyTestEventListener
{
public:
    void OnTestProgramStart(const ::testing::UnitTest& /*UnitTest*/) override
    {
        std::string Template = (std::filesystem::temp_directory_path() / "drovane-default-saved-XXXXXX").string();
        if (::mkdtemp(Template.data()) != nullptr)
        {
            Root = Template;
            FPaths::SetDefaultSavedDir(Root + "/Saved");
        }
    }

    // Runs before the result printer's own end-of-test event, so the failure is reported with the test.
    void OnTestEnd(const ::testing::TestInfo& /*TestInfo*/) override
    {
        const std::filesystem::path Saved = Root + "/Saved";
        std::error_code Error;
        if (Root.empty() || !std::filesystem::exists(Saved, Error))
        {
            return;
        }
        std::string Written;
        for (auto It = std::filesystem::recursive_directory_iterator(Saved, Error);
             !Error && It != std::filesystem::recursive_directory_iterator(); It.increment(Error))
        {
            Written += "\n  " + It->path().lexically_relative(Saved).string();
        }
        ADD_FAILURE() << "The test wrote into the default saved-data folder instead of a -SavedDir= of its own:"
                      << Written;
        std::filesystem::remove_all(Saved, Error);
    }

    // At the very end (the test framework deletes its listeners as the program exits), after anything the other
    // listeners still do when the tests are over.
    ~FSavedFolderGuard() override
    {
        if (!Root.empty())
        {
            std::error_code Ignored;
            std::filesystem::remove_all(Root, Ignored);
        }
    }

private:
    std::string Root;
};

// Appended before main: listeners see the end of a test in reverse order, so this one reports ahead of the printer.
const bool bRegistered = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FSavedFolderGuard);
    return true;
}();
} // namespace
