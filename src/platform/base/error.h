#pragma once
// The one exception type of the program: it carries a string-table id. Device
// and file code throws it; user-interface code catches it and shows the text.
#include <exception>
#include <string>

namespace plat {

class ErrorId : public std::exception {
public:
    // Ids with a meaning of their own rather than a text.
    static constexpr int kCancelled = 0;
    static constexpr int kAlreadyReported = -1;
    static constexpr int kAlreadyReported2 = -2;

    explicit ErrorId(int id) : id_(id), what_("error id " + std::to_string(id)) {}

    int id() const noexcept { return id_; }
    // True when the catcher must not show anything (cancelled or already shown).
    bool isSilent() const noexcept { return id_ == kCancelled || id_ == kAlreadyReported || id_ == kAlreadyReported2; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int id_;
    std::string what_;
};

[[noreturn]] inline void throwId(int id) { throw ErrorId(id); }

} // namespace plat
