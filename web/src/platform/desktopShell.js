// The desktop shell injects `window.shellBridge` into every page it shows;
// its presence is the one sign that the page runs inside the shell.

export const kDragRegionAttributeFallback = 'data-shell-drag-region'

export function shellBridge() {
  return typeof window !== 'undefined' && window.shellBridge ? window.shellBridge : null
}

export function isDesktopShell() {
  return shellBridge() !== null
}

export function canInvokeShell() {
  return typeof shellBridge()?.invoke === 'function'
}

// Subscribes to a shell event for a component's lifetime. The bridge answers
// `listen` with a promise, so the owner may be gone before the subscription
// exists; the returned stop function covers both orders and is safe to call
// more than once.
export function listenShellEvent(event, handler) {
  const bridge = shellBridge()
  if (typeof bridge?.listen !== 'function') return () => {}

  let stopped = false
  let unlisten = null
  const release = (fn) => {
    Promise.resolve()
      .then(fn)
      .catch(() => {})
  }

  Promise.resolve()
    .then(() => bridge.listen(event, handler))
    .then((fn) => {
      if (typeof fn !== 'function') return
      if (stopped) release(fn)
      else unlisten = fn
    })
    .catch(() => {})

  return () => {
    if (stopped) return
    stopped = true
    if (unlisten) release(unlisten)
    unlisten = null
  }
}

// Window operations of the title bar are fire-and-forget: a refused or failed
// operation leaves nothing for the page to do.
export function runWindowOperation(name) {
  const operation = shellBridge()?.window?.[name]
  if (typeof operation !== 'function') return
  try {
    Promise.resolve(operation.call(shellBridge().window)).catch(() => {})
  } catch {
    // A synchronous throw is ignored like a rejection.
  }
}
