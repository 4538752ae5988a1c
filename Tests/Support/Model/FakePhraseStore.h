#pragma once

#include "TarnwickCore/Secrets/PhraseStore.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <optional>

namespace tarnwick {

// A phrase store in memory that can be made to fail, and that counts the calls made on the main
// thread (a keychain call there may wait on an unlock prompt).
class FakePhraseStore final : public PhraseStore {
public:
    std::optional<QString> read() override {
        noteThread();
        ++reads;
        if (error)
            throw *error;
        return stored;
    }
    void write(const QString& phrase) override {
        noteThread();
        if (error)
            throw *error;
        writes.append(phrase);
        stored = phrase;
    }

    std::optional<QString> stored;
    std::optional<PhraseStoreError> error;
    QStringList writes;
    std::atomic<int> mainThreadCalls = 0;
    std::atomic<int> reads = 0;

private:
    void noteThread() {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++mainThreadCalls;
    }
};

} // namespace tarnwick
