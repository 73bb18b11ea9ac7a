/*
 * Names every page operation as a string constant and gathers the granted ones into four arrays:
 * the program's own permission commands, the event operations, the window actions and the window
 * state queries. The constants in the ungranted section appear in none of these arrays. A
 * compile-time count of the four arrays is pinned at 39, so adding or removing an entry in any
 * group fails the build until that number is changed as well.
 */
#pragma once
// The keys of the page operations that the page-permission table knows: the
// program's own commands by their names, the shell's built-in operations by
// the names under which the bridge calls them. The platform's bridge uses the
// same constants.

#include <array>
#include <string_view>

namespace quorin::operations {

// Program commands.
inline constexpr std::string_view kDesktopNotify = "desktop_notify";
// The program's commands are bare names with underscores, while every built-in key below carries a
// facility prefix and a dot, so no key here is shared between the two sets.
inline constexpr std::string_view kDesktopVersion = "desktop_version";
inline constexpr std::string_view kInstallDesktopUpdate = "install_desktop_update";

// The event facility.
inline constexpr std::string_view kEventListen = "event.listen";
// These four keys make up kEventOperations, so granting that group grants listening, unlistening,
// emitting and targeted emitting together.
inline constexpr std::string_view kEventUnlisten = "event.unlisten";
inline constexpr std::string_view kEventEmit = "event.emit";
inline constexpr std::string_view kEventEmitTo = "event.emit_to";

// Window actions.
inline constexpr std::string_view kWindowMinimize = "window.minimize";
// Only these four make up kWindowActions. Maximize and unmaximize sit in the ungranted section, so
// of the maximise operations only the toggle is in a group.
inline constexpr std::string_view kWindowToggleMaximize = "window.toggle_maximize";
inline constexpr std::string_view kWindowClose = "window.close";
inline constexpr std::string_view kWindowStartDragging = "window.start_dragging";
// The drag-area script's maximise toggle; granted with the window queries.
inline constexpr std::string_view kWindowInternalToggleMaximize = "window.internal_toggle_maximize";

// Window queries.
inline constexpr std::string_view kWindowGetAllWindows = "window.get_all_windows";
// The keys from get_all_windows through scene_identifier are 27 read-only queries of window,
// monitor and cursor state; with the internal maximise toggle they form the 28 entries of
// kWindowStateOperations.
inline constexpr std::string_view kWindowScaleFactor = "window.scale_factor";
inline constexpr std::string_view kWindowInnerPosition = "window.inner_position";
inline constexpr std::string_view kWindowOuterPosition = "window.outer_position";
inline constexpr std::string_view kWindowInnerSize = "window.inner_size";
inline constexpr std::string_view kWindowOuterSize = "window.outer_size";
inline constexpr std::string_view kWindowIsFullscreen = "window.is_fullscreen";
inline constexpr std::string_view kWindowIsMinimized = "window.is_minimized";
inline constexpr std::string_view kWindowIsMaximized = "window.is_maximized";
inline constexpr std::string_view kWindowIsFocused = "window.is_focused";
inline constexpr std::string_view kWindowIsDecorated = "window.is_decorated";
inline constexpr std::string_view kWindowIsResizable = "window.is_resizable";
inline constexpr std::string_view kWindowIsMaximizable = "window.is_maximizable";
inline constexpr std::string_view kWindowIsMinimizable = "window.is_minimizable";
inline constexpr std::string_view kWindowIsClosable = "window.is_closable";
inline constexpr std::string_view kWindowIsVisible = "window.is_visible";
inline constexpr std::string_view kWindowIsEnabled = "window.is_enabled";
inline constexpr std::string_view kWindowIsAlwaysOnTop = "window.is_always_on_top";
inline constexpr std::string_view kWindowTitle = "window.title";
inline constexpr std::string_view kWindowCurrentMonitor = "window.current_monitor";
inline constexpr std::string_view kWindowPrimaryMonitor = "window.primary_monitor";
inline constexpr std::string_view kWindowMonitorFromPoint = "window.monitor_from_point";
inline constexpr std::string_view kWindowAvailableMonitors = "window.available_monitors";
inline constexpr std::string_view kWindowCursorPosition = "window.cursor_position";
inline constexpr std::string_view kWindowTheme = "window.theme";
inline constexpr std::string_view kWindowActivityName = "window.activity_name";
inline constexpr std::string_view kWindowSceneIdentifier = "window.scene_identifier";

// Operations that exist but no page is granted: other window operations and
// the page-notification service (a page shows a toast only via desktop_notify).
inline constexpr std::string_view kWindowShow = "window.show";
// None of these keys appears in kDesktopUpdatePermissionCommands, kEventOperations, kWindowActions
// or kWindowStateOperations.
inline constexpr std::string_view kWindowHide = "window.hide";
inline constexpr std::string_view kWindowMaximize = "window.maximize";
inline constexpr std::string_view kWindowUnmaximize = "window.unmaximize";
inline constexpr std::string_view kWindowSetTitle = "window.set_title";
inline constexpr std::string_view kAppVersion = "app.version";
inline constexpr std::string_view kAppName = "app.name";
// The notification keys are grouped by name only; the program's own desktop_notify is the key
// listed in the program's permission.
inline constexpr std::string_view kNotificationIsPermissionGranted = "notification.is_permission_granted";
inline constexpr std::string_view kNotificationRequestPermission = "notification.request_permission";
inline constexpr std::string_view kNotificationNotify = "notification.notify";
inline constexpr std::string_view kNotificationRegisterActionTypes = "notification.register_action_types";
inline constexpr std::string_view kNotificationGetPending = "notification.get_pending";
inline constexpr std::string_view kNotificationGetActive = "notification.get_active";
inline constexpr std::string_view kNotificationCancel = "notification.cancel";
inline constexpr std::string_view kNotificationRemoveActive = "notification.remove_active";
inline constexpr std::string_view kNotificationRegisterListener = "notification.register_listener";

// The program's one permission: identifier and commands, in declaration order.
inline constexpr std::string_view kDesktopUpdatePermission = "allow-desktop-update";
// Order follows the permission's declaration (version, install, notify), not the order in which
// the constants are declared above; code that relies on that order must keep the two in step.
inline constexpr std::array kDesktopUpdatePermissionCommands = {
    kDesktopVersion, kInstallDesktopUpdate, kDesktopNotify};

// The groups of built-in operations the table grants.
inline constexpr std::array kEventOperations = {kEventListen, kEventUnlisten, kEventEmit, kEventEmitTo};
// The drag key is a window action here, not a query: it belongs with minimise, toggle and close.
inline constexpr std::array kWindowActions = {kWindowMinimize, kWindowToggleMaximize, kWindowClose,
                                              kWindowStartDragging};
// The internal maximise toggle is declared among the actions but listed last here, so it is
// granted together with the queries rather than with kWindowActions.
inline constexpr std::array kWindowStateOperations = {
    kWindowGetAllWindows,   kWindowScaleFactor,      kWindowInnerPosition,    kWindowOuterPosition,
    kWindowInnerSize,       kWindowOuterSize,        kWindowIsFullscreen,     kWindowIsMinimized,
    kWindowIsMaximized,     kWindowIsFocused,        kWindowIsDecorated,      kWindowIsResizable,
    kWindowIsMaximizable,   kWindowIsMinimizable,    kWindowIsClosable,       kWindowIsVisible,
    kWindowIsEnabled,       kWindowIsAlwaysOnTop,    kWindowTitle,            kWindowCurrentMonitor,
    kWindowPrimaryMonitor,  kWindowMonitorFromPoint, kWindowAvailableMonitors, kWindowCursorPosition,
    kWindowTheme,           kWindowActivityName,     kWindowSceneIdentifier,  kWindowInternalToggleMaximize,
};

// Sums the sizes of the four groups: 3 commands + 4 event operations + 4 window actions + 28
// window queries = 39.
inline constexpr std::size_t kGrantedOperationCount = kDesktopUpdatePermissionCommands.size() +
                                                      kEventOperations.size() + kWindowActions.size() +
                                                      kWindowStateOperations.size();
// Counts entries, not distinct keys: a key placed in two groups would be counted twice and still
// pass if another entry were removed. A changed group size without a matching change here stops
// compilation.
static_assert(kGrantedOperationCount == 39);

}  // namespace quorin::operations
