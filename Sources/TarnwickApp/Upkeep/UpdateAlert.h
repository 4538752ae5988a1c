#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tarnwick {

class Model;
class Windows;

// The alert that asks once per staged version whether to restart into it now.
namespace UpdateAlert {

// One window of the application, as the choice of the alert's window sees it.
struct Candidate {
    std::optional<QString> identifier;
    bool visible = false;
    bool titled = false;
    bool key = false;
    bool operator==(const Candidate&) const = default;
};

// The window to attach the alert to: a visible dashboard window, else the visible key window,
// else the first visible titled window; nothing when none fits.
std::optional<qsizetype> sheetWindow(const QList<Candidate>& candidates);

// Every top-level window of the application with what `sheetWindow` needs to know of it, in
// a fixed order: the application's windows in the order they were created, then any other
// window (a dialog) in the order it was first shown. `windows` may be null.
QList<QPair<QWidget*, Candidate>> applicationWindows(const Windows* windows);

// Shows the alert, window-modal on the chosen window or else application-modal, and calls
// `answer` exactly once: true for "Restart now", false for anything else.
void show(const Model& model, const Windows* windows, const QString& version,
          std::function<void(bool)> answer);

} // namespace UpdateAlert

} // namespace tarnwick
