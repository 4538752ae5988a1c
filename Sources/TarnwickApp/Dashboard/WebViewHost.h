#pragma once

#include <QWidget>

namespace tarnwick {

class WebController;

// A container for the application's one web view. The newest container takes the view; an
// older one never takes it back, and a container that goes away hands the view back to the
// controller instead of destroying it.
class WebViewHost final : public QWidget {
    Q_OBJECT
public:
    explicit WebViewHost(WebController& web, QWidget* parent = nullptr);
    ~WebViewHost() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void place();

    WebController& web_;
};

} // namespace tarnwick
