#pragma once

namespace tarnwick {

class Model;
class WebController;
class Updates;
class LoginItem;
class WindowRegistry;

// The shared objects of the run, created once by the application and handed to the windows
// that need them. A member is null until the part of the program that builds it exists.
struct AppContext {
    Model* model = nullptr;
    WebController* web = nullptr;
    Updates* updates = nullptr;
    LoginItem* loginItem = nullptr;
    WindowRegistry* windows = nullptr;
};

} // namespace tarnwick
