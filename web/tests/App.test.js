import { flushPromises, mount } from '@vue/test-utils'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { afterEach, describe, expect, it } from 'vitest'
import App from '../src/App.vue'
import { installFakeShellBridge, removeFakeShellBridge } from './helpers/fakeShellBridge'

const kActivatedEvent = 'desktop-notification-activated'
const rootChildren = [
  'DesktopTitleBar',
  'GlobalConfirm',
  'AppPermissionOnboarding',
  'AppUpdateNotice',
  'DesktopUpdateNotice',
  'HelpDrawer',
]

let created = []
let wrapper = null
let container = null

// Stubs that note when each child is created and render a marker (and their
// slot, for the workspace frame).
function recordingStub(name) {
  return defineComponent({
    name,
    setup(_props, { slots }) {
      created.push(name)
      return () => h('div', { 'data-child': name }, slots.default?.())
    },
  })
}

const view = (name) =>
  defineComponent({
    name,
    setup() {
      created.push(name)
      return () => h('p', { 'data-view': name }, name)
    },
  })

async function mountApp(path = '/work') {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/work', component: view('WorkView'), meta: { layout: 'shell' } },
      { path: '/plain', component: view('PlainView') },
      { path: '/notifications', component: view('NotificationsView'), meta: { layout: 'shell' } },
    ],
  })
  router.push(path)
  await router.isReady()
  const stubs = Object.fromEntries([...rootChildren, 'AppShell'].map((name) => [name, recordingStub(name)]))
  container = document.createElement('div')
  document.body.append(container)
  wrapper = mount(App, { attachTo: container, global: { plugins: [router], stubs } })
  await flushPromises()
  return router
}

const renderedOrder = () =>
  [...container.querySelectorAll('[data-child], [data-view]')].map(
    (element) => element.dataset.child ?? element.dataset.view,
  )

describe('App', () => {
  afterEach(() => {
    wrapper?.unmount()
    wrapper = null
    container?.remove()
    created = []
    removeFakeShellBridge()
  })

  it.each([
    ['inside the workspace frame', '/work', ['DesktopTitleBar', 'AppShell', 'WorkView', ...rootChildren.slice(1)]],
    ['plain', '/plain', ['DesktopTitleBar', 'PlainView', ...rootChildren.slice(1)]],
  ])('mounts its children once, in order, with the routed view %s', async (_name, path, order) => {
    await mountApp(path)
    expect(created).toEqual(order)
    expect(renderedOrder()).toEqual(order)
  })

  it('keeps the same children while the route and its layout change', async () => {
    const router = await mountApp('/work')
    await router.push('/plain')
    await router.push('/work')
    await flushPromises()
    for (const name of rootChildren) expect(created.filter((entry) => entry === name)).toHaveLength(1)
  })

  describe('inside the desktop shell', () => {
    it.each([
      ['an in-app path', '/notifications', '/notifications'],
      ['a path with a query', '/plain?id=7', '/plain?id=7'],
      ['an empty payload', '', '/work'],
      ['a payload that is not text', { link: '/plain' }, '/work'],
      ['no payload', null, '/work'],
    ])('a toast activation with %s', async (_name, payload, expected) => {
      const shell = installFakeShellBridge()
      const router = await mountApp('/work')
      expect(shell.bridge.listen).toHaveBeenCalledWith(kActivatedEvent, expect.any(Function))
      shell.emit(kActivatedEvent, payload)
      await flushPromises()
      expect(router.currentRoute.value.fullPath).toBe(expected)
    })

    it('stops listening when unmounted', async () => {
      const shell = installFakeShellBridge()
      await mountApp()
      expect(shell.listenerCount(kActivatedEvent)).toBe(1)
      wrapper.unmount()
      wrapper = null
      await flushPromises()
      expect(shell.listenerCount(kActivatedEvent)).toBe(0)
    })

    it('pushes the content below the title bar', async () => {
      installFakeShellBridge()
      await mountApp()
      expect(wrapper.find('.app-main').classes()).toContain('app-main--below-titlebar')
    })
  })

  it('listens to nothing and leaves the content at the top in a plain browser', async () => {
    await mountApp()
    expect(wrapper.find('.app-main').classes()).not.toContain('app-main--below-titlebar')
  })
})
