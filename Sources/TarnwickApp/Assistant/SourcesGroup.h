#pragma once

#include "TarnwickApp/Assistant/RoundedPanel.h"
#include "TarnwickApp/Model/Lookup.h"

#include <QJsonObject>
#include <QList>

class QToolButton;

namespace tarnwick {

class EvidenceList;

// The evidence of an answer behind a disclosure header, "Sources (N)". Its entries are built
// only while the group is open, and only those that come into view, so a long transcript pays
// only for what is read.
class SourcesGroup : public RoundedPanel {
    Q_OBJECT
public:
    SourcesGroup(Lookup lookup, QList<QJsonObject> evidence, bool open, QWidget* parent = nullptr);

    bool isOpen() const { return open_; }
    void setOpen(bool open);
    QToolButton* header() const { return header_; }
    // The entries, null until the group first opens.
    EvidenceList* entries() const { return body_; }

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
    EvidenceList* body_ = nullptr;
    bool open_ = false;
};

} // namespace tarnwick
