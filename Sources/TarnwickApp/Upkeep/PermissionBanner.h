#pragma once

#include <QWidget>

namespace tarnwick {

class Banner;
class LoginItem;
class Model;
class SecondaryButton;

// The notice at the top of the dashboard window while opening at login is wanted but not
// allowed; it stays until the login item is applied again.
class PermissionBanner final : public QWidget {
    Q_OBJECT
public:
    PermissionBanner(Model& model, LoginItem& loginItem, QWidget* parent = nullptr);

    Banner* banner() const { return banner_; }
    SecondaryButton* openButton() const { return open_; }

private:
    void redraw();

    Model& model_;
    LoginItem& loginItem_;
    Banner* banner_;
    SecondaryButton* open_;
};

} // namespace tarnwick
