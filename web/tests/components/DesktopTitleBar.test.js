import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import DesktopTitleBar from '../../src/components/DesktopTitleBar.vue'
import { installFakeShellBridge, removeFakeShellBridge } from '../helpers/fakeShellBridge'

let wrapper = null

describe('DesktopTitleBar', () => {
  afterEach(() => {
    wrapper?.unmount()
    wrapper = null
    removeFakeShellBridge()
  })

  it('renders nothing in a plain browser', () => {
    wrapper = mount(DesktopTitleBar)
    expect(wrapper.find('header').exists()).toBe(false)
  })

  it.each([
    ['minimize', '—'],
    ['toggleMaximize', '□'],
    ['close', '×'],
  ])('the %s button reads %s and calls only its window operation', async (operation, glyph) => {
    const { bridge } = installFakeShellBridge()
    wrapper = mount(DesktopTitleBar)
    const button = wrapper.find(`[data-operation="${operation}"]`)
    expect(button.text()).toBe(glyph)
    await button.trigger('click')
    for (const [name, fn] of Object.entries(bridge.window)) {
      expect(fn).toHaveBeenCalledTimes(name === operation ? 1 : 0)
    }
  })

  it.each([
    ['rejects', () => Promise.reject('not allowed')],
    ['throws', () => { throw new Error('gone') }],
  ])('ignores a window operation that %s', async (_name, failing) => {
    const { bridge } = installFakeShellBridge()
    bridge.window.close = vi.fn(failing)
    wrapper = mount(DesktopTitleBar)
    await wrapper.find('[data-operation="close"]').trigger('click')
    await flushPromises()
    expect(bridge.window.close).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['the attribute the shell names', 'data-custom-drag', 'data-custom-drag'],
    ['the usual attribute when the shell names none', undefined, 'data-shell-drag-region'],
  ])('marks its drag area with %s, never the buttons', (_name, named, attribute) => {
    const { bridge } = installFakeShellBridge()
    bridge.shellDragRegionAttribute = named
    wrapper = mount(DesktopTitleBar)
    const marked = wrapper.findAll(`[${attribute}]`)
    expect(marked).toHaveLength(1)
    expect(marked[0].attributes(attribute)).toBe('deep')
    expect(marked[0].find('button').exists()).toBe(false)
    expect(marked[0].text()).toBe('澈屿数字云')
  })

  it('adds no double-click handling of its own', async () => {
    const { bridge } = installFakeShellBridge()
    wrapper = mount(DesktopTitleBar)
    await wrapper.find('[data-shell-drag-region]').trigger('dblclick')
    expect(bridge.window.toggleMaximize).not.toHaveBeenCalled()
  })
})
