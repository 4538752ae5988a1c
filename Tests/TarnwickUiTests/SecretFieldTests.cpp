#include "TarnwickApp/Look/SecureField.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

const QString key = QStringLiteral("sk-live-7Qx93");

class SecretFieldTest : public testing::Test {
protected:
    SecretFieldTest() {
        field.show();
        field.setFocus();
    }

    SecureField field;
};

TEST_F(SecretFieldTest, WhatItHoldsCannotBeCopiedOrCut) {
    QTest::keyClicks(&field, key);
    EXPECT_FALSE(field.displayText().contains(key));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    field.selectAll();
    QTest::keySequence(&field, QKeySequence::Copy);
    QTest::keySequence(&field, QKeySequence::Cut);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(SecretFieldTest, AWipedKeyCannotBeUndoneBack) {
    QTest::keyClicks(&field, key);
    field.wipe();
    QTest::keySequence(&field, QKeySequence::Undo);
    QTest::keySequence(&field, QKeySequence::Redo);
    EXPECT_EQ(field.text(), QString());
    EXPECT_FALSE(field.isUndoAvailable());
}

TEST_F(SecretFieldTest, ALongKeyIsKeptWhole) {
    const QString pem(40000, QLatin1Char('k'));
    QGuiApplication::clipboard()->setText(pem);
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_EQ(field.text().size(), pem.size());
}

} // namespace
} // namespace tarnwick
