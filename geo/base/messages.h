#pragma once
// The information messages a core command shows the user. The window shows each in a
// message box as it comes; the CLI prints it as a warning; tests collect them.

#include <string>
#include <vector>

namespace geo {

class Messages {
public:
    virtual ~Messages() = default;
    virtual void information(const std::string& text) = 0;
};

class CollectedMessages : public Messages {
public:
    void information(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

}  // namespace geo
