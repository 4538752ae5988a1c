#include "TarnwickApp/Look/WindowStyle.h"

#include "TarnwickApp/Look/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace tarnwick {

namespace {

QPalette lightPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, Theme::bg());
    palette.setColor(QPalette::WindowText, Theme::text());
    palette.setColor(QPalette::Base, Theme::raised());
    palette.setColor(QPalette::AlternateBase, Theme::panel());
    palette.setColor(QPalette::Text, Theme::text());
    palette.setColor(QPalette::PlaceholderText, Theme::muted());
    palette.setColor(QPalette::Button, Theme::panel());
    palette.setColor(QPalette::ButtonText, Theme::text());
    palette.setColor(QPalette::BrightText, Theme::raised());
    palette.setColor(QPalette::Light, Theme::raised());
    palette.setColor(QPalette::Midlight, Theme::panel());
    palette.setColor(QPalette::Mid, Theme::border());
    palette.setColor(QPalette::Dark, Theme::borderStrong());
    palette.setColor(QPalette::Shadow, Theme::borderStrong());
    palette.setColor(QPalette::Highlight, Theme::focus());
    palette.setColor(QPalette::HighlightedText, Theme::raised());
    palette.setColor(QPalette::Link, Theme::focus());
    palette.setColor(QPalette::LinkVisited, Theme::focus());
    palette.setColor(QPalette::ToolTipBase, Theme::raised());
    palette.setColor(QPalette::ToolTipText, Theme::text());
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, Theme::muted());
    return palette;
}

} // namespace

void applyApplicationLook(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(lightPalette());
}

void applyWindowStyle(QWidget* window) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Theme::bg());
    palette.setColor(QPalette::WindowText, Theme::text());
    palette.setColor(QPalette::Highlight, Theme::focus());
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setStyleSheet(
        QStringLiteral("QToolBar { background: %1; border: none; }").arg(Theme::panel().name()));
}

} // namespace tarnwick
