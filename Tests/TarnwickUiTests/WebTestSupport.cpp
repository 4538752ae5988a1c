#include "WebTestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tarnwick {

QVariant evaluated(QWebEnginePage* page, const QString& script) {
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    if (!QTest::qWaitFor([&result] { return result->has_value(); }, pageWaitMs))
        return {};
    return result->value_or(QVariant());
}

void clickElement(QWebEngineView* view, const QString& id) {
    const QVariantList middle =
        evaluated(view->page(), QStringLiteral("(function () {"
                                               "  const r = document.getElementById('%1')"
                                               "      .getBoundingClientRect();"
                                               "  return [r.x + r.width / 2, r.y + r.height / 2];"
                                               "})()")
                                    .arg(id))
            .toList();
    ASSERT_EQ(middle.size(), 2) << "no element " << id.toStdString();
    QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(surface, Qt::LeftButton, {},
                      QPoint(qRound(middle.at(0).toDouble()), qRound(middle.at(1).toDouble())));
}

LoadCounter::LoadCounter(QWebEnginePage* page) {
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            ++started_;
        else
            ++ended_;
    });
}

bool LoadCounter::waitForEnded(int count) const {
    return QTest::qWaitFor([this, count] { return ended_ >= count; }, pageWaitMs);
}

QDialog* shownDialog() {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        return modal;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

void answerNextDialog(std::function<void(QDialog*)> answer) {
    auto* poll = new QTimer();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        QDialog* dialog = shownDialog();
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        answer(dialog);
    });
    poll->start();
}

void clickButton(QDialog* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

QStringList buttonTexts(QDialog* dialog) {
    QStringList texts;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        texts.append(button->text());
    return texts;
}

BrowserStandIn::BrowserStandIn() {
    for (const char* scheme : {"http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

BrowserStandIn::~BrowserStandIn() {
    for (const char* scheme : {"http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

} // namespace tarnwick
