#pragma once

#include <QProcess>
#include <string>

namespace tarnwick::testing {

// A running `appwarden watch`, ready once it waits for events.
class WatchSession {
public:
    explicit WatchSession(const QProcessEnvironment& environment);
    ~WatchSession();

    bool ready();
    // The next complete line that holds the text, or an empty text when none comes. Every
    // application on the machine is watched, including those of tests running alongside.
    std::string nextLineWith(const std::string& text);
    void write(const QByteArray& input);
    // Closes standard input; gives the exit status, or -1 when it did not end normally.
    int closeInput();
    // The lines not read yet that hold the text.
    std::string unreadOutput(const std::string& text);
    std::string errors();

private:
    QProcess process_;
};

} // namespace tarnwick::testing
