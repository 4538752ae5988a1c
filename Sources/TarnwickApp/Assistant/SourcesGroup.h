#pragma once

#include "TarnwickApp/Assistant/RoundedPanel.h"
#include "TarnwickApp/Model/Lookup.h"

#include <QJsonObject>
#include <QList>

class QToolButton;

namespace tarnwick {

// The evidence of an answer behind a disclosure header, "Sources (N)". The entries are built
// the first time the group opens, so a long transcript pays only for what is read.
class SourcesGroup : public RoundedPanel {
    Q_OBJECT
public:
    SourcesGroup(Lookup lookup, QList<QJsonObject> evidence, bool open, QWidget* parent = nullptr);

    bool isOpen() const { return open_; }
    void setOpen(bool open);
    QToolButton* header() const { return header_; }

    // The title: the count with the digit grouping of the interface language.
    static QString title(const Lookup& lookup, qsizetype count);

signals:
    void openChanged(bool open);

private:
    void reveal(bool open);
    void buildEntries();

    Lookup lookup_;
    QList<QJsonObject> evidence_;
    QToolButton* header_;
    QWidget* body_ = nullptr;
    bool open_ = false;
};

} // namespace tarnwick
