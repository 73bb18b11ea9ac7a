import { vi } from 'vitest'

// A stand-in for the object the desktop shell injects. Commands answer from
// `answers` (a value, or a function returning a value or a promise); events
// are delivered with `emit`, as the shell delivers them: { event, id, payload }.
export function installFakeShellBridge(answers = {}) {
  const handlers = new Map()
  let nextId = 1
  const unlistenCalls = []

  const bridge = {
    shellDragRegionAttribute: 'data-shell-drag-region',
    invoke: vi.fn(async (command, args) => {
      if (!(command in answers)) throw `unknown command ${command}`
      const answer = answers[command]
      return typeof answer === 'function' ? answer(args) : answer
    }),
    listen: vi.fn(async (event, handler) => {
      const id = nextId++
      if (!handlers.has(event)) handlers.set(event, new Map())
      handlers.get(event).set(id, handler)
      return vi.fn(async () => {
        unlistenCalls.push(event)
        handlers.get(event).delete(id)
      })
    }),
    window: {
      minimize: vi.fn(async () => {}),
      toggleMaximize: vi.fn(async () => {}),
      close: vi.fn(async () => {}),
    },
  }

  window.shellBridge = bridge

  return {
    bridge,
    unlistenCalls,
    listenerCount: (event) => handlers.get(event)?.size ?? 0,
    emit(event, payload) {
      for (const [id, handler] of handlers.get(event) ?? []) handler({ event, id, payload })
    },
  }
}

export function removeFakeShellBridge() {
  delete window.shellBridge
}

// A fetch that answers every request with `body` as JSON and records URLs.
export function jsonFetch(body, { status = 200 } = {}) {
  return vi.fn(async () => ({
    ok: status >= 200 && status < 300,
    status,
    json: async () => (typeof body === 'function' ? body() : body),
  }))
}

export function setUserAgent(userAgent) {
  vi.spyOn(window.navigator, 'userAgent', 'get').mockReturnValue(userAgent)
}

export const kWindowsUserAgent =
  'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36'
export const kLinuxUserAgent = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)'
