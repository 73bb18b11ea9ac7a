// The page-notification service's part of `shellBridge`: a function that the
// bridge's facade calls with the bridge under construction and its invoke.
// The shell grants none of these operations to any page, so every call is
// refused by the page permissions; desktop notifications go through the
// shell's own desktop_notify command instead.
(bridge, invoke) => {
  bridge.notification = Object.freeze({
    isPermissionGranted: () => invoke("notification.is_permission_granted"),
    requestPermission: () => invoke("notification.request_permission"),
    sendNotification: (options) =>
      invoke("notification.notify", { options: typeof options === "string" ? { title: options } : options }),
    registerActionTypes: (types) => invoke("notification.register_action_types", { types }),
    pending: () => invoke("notification.get_pending"),
    active: () => invoke("notification.get_active"),
    cancel: (notifications) => invoke("notification.cancel", { notifications }),
    removeActive: (notifications) => invoke("notification.remove_active", { notifications }),
    registerListener: (event) => invoke("notification.register_listener", { event }),
  });
}
