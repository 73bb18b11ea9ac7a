import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'

// Start-up as the entry page runs it: the inline theme script in index.html,
// the main module, the service worker and the manifest.

const webRoot = resolve(__dirname, '..')
const read = (path) => readFileSync(resolve(webRoot, path), 'utf8')

function inlineThemeScript() {
  const html = read('index.html')
  const head = html.slice(0, html.indexOf('</head>'))
  const match = head.match(/<script>([\s\S]*?)<\/script>/)
  return match[1]
}

function resetRoot() {
  document.documentElement.removeAttribute('data-theme')
  document.documentElement.removeAttribute('data-ui')
}

describe('inline theme script', () => {
  afterEach(() => {
    window.localStorage.clear()
    resetRoot()
  })

  it.each([
    ['nothing stored', {}, ['light', 'default']],
    ['dark and next', { 'ui.theme': 'dark', 'ui.skin': 'next' }, ['dark', 'next']],
    ['light and default', { 'ui.theme': 'light', 'ui.skin': 'default' }, ['light', 'default']],
    ['unknown values', { 'ui.theme': 'purple', 'ui.skin': '<b>' }, ['light', 'default']],
  ])('sets the root attributes with %s', (_name, stored, [theme, skin]) => {
    for (const [key, value] of Object.entries(stored)) window.localStorage.setItem(key, value)
    new Function(inlineThemeScript())()
    expect(document.documentElement.getAttribute('data-theme')).toBe(theme)
    expect(document.documentElement.getAttribute('data-ui')).toBe(skin)
  })

  it('falls back to the defaults when storage refuses access', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError')
    })
    expect(() => new Function(inlineThemeScript())()).not.toThrow()
    expect(document.documentElement.getAttribute('data-theme')).toBe('light')
    expect(document.documentElement.getAttribute('data-ui')).toBe('default')
  })

  it('runs in the head before the main module', () => {
    const html = read('index.html')
    const theme = html.indexOf('ui.theme')
    expect(theme).toBeGreaterThan(-1)
    expect(theme).toBeLessThan(html.indexOf('</head>'))
    expect(theme).toBeLessThan(html.indexOf('src="/src/main.js"'))
  })
})

describe('main module', () => {
  afterEach(() => {
    document.body.innerHTML = ''
    window.localStorage.clear()
    resetRoot()
    delete navigator.serviceWorker
  })

  it.each([
    ['a stored skin', 'next', 'next'],
    ['an unknown skin', 'retro', 'default'],
  ])('applies %s, mounts on #app once routed and registers /sw.js', async (_name, stored, applied) => {
    const register = vi.fn(() => Promise.reject(new Error('scheme not supported')))
    Object.defineProperty(navigator, 'serviceWorker', { value: { register }, configurable: true })
    window.localStorage.setItem('ui.skin', stored)
    window.history.replaceState(null, '', '/')
    document.body.innerHTML = '<div id="app"><div class="boot-splash">splash</div></div>'

    vi.resetModules()
    await import('../src/main.js')
    await vi.waitFor(() => expect(document.querySelector('.home-view')).not.toBeNull())
    await flushPromises()

    expect(document.documentElement.getAttribute('data-ui')).toBe(applied)
    expect(document.querySelector('.boot-splash')).toBeNull()
    expect(window.location.pathname).toBe('/home')
    expect(register).toHaveBeenCalledWith('/sw.js')
  })
})

describe('service worker', () => {
  it('takes control on install and activate and handles no fetch', async () => {
    const listeners = {}
    const claimed = Promise.resolve()
    const self = {
      addEventListener: (name, fn) => (listeners[name] = fn),
      skipWaiting: vi.fn(),
      clients: { claim: vi.fn(() => claimed) },
    }
    new Function('self', read('public/sw.js'))(self)

    expect(Object.keys(listeners).sort()).toEqual(['activate', 'install'])
    listeners.install({ waitUntil: vi.fn() })
    expect(self.skipWaiting).toHaveBeenCalledTimes(1)
    const waitUntil = vi.fn()
    listeners.activate({ waitUntil })
    expect(waitUntil).toHaveBeenCalledWith(claimed)
  })

  it('uses no cache storage', () => {
    expect(read('public/sw.js')).not.toMatch(/caches\s*\.|respondWith/)
  })
})

describe('manifest', () => {
  it('opens the mobile home standalone in portrait', () => {
    const manifest = JSON.parse(read('public/manifest.json'))
    expect(manifest).toMatchObject({
      name: '澈屿数字云',
      start_url: './m/home',
      display: 'standalone',
      orientation: 'portrait',
    })
  })
})
