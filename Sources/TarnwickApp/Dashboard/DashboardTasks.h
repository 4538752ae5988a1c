#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace tarnwick {

class Model;
class WebController;

// The dashboard's two-step commands, for the toolbar and the menu: the page is reloaded only
// after the model's part has finished (successfully or not).
QCoro::Task<> refreshThenReload(QPointer<Model> model, QPointer<WebController> web);
QCoro::Task<> rebuildThenReload(QPointer<Model> model, QPointer<WebController> web);

} // namespace tarnwick
