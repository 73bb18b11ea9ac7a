import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import GlobalConfirm from '../../src/components/GlobalConfirm.vue'
import { askConfirm, useConfirm } from '../../src/stores/confirm'

let wrapper = null

describe('askConfirm with GlobalConfirm', () => {
  afterEach(() => {
    useConfirm().decline()
    wrapper?.unmount()
    wrapper = null
  })

  it.each([
    ['confirm', '[data-action="accept"]', true],
    ['cancel', '[data-action="decline"]', false],
    ['mask', '.confirm-mask', false],
  ])('answers a click on %s with %s and closes', async (_name, selector, answer) => {
    wrapper = mount(GlobalConfirm)
    const pending = askConfirm({ title: '删除设备', message: '删除后不可恢复', confirmText: '删除', danger: true })
    await flushPromises()
    await wrapper.find(selector).trigger('click')
    await expect(pending).resolves.toBe(answer)
    expect(wrapper.find('.confirm-mask').exists()).toBe(false)
  })

  it('ignores clicks inside the card', async () => {
    wrapper = mount(GlobalConfirm)
    askConfirm({ title: 't' })
    await flushPromises()
    await wrapper.find('.confirm-card').trigger('click')
    expect(wrapper.find('.confirm-mask').exists()).toBe(true)
  })

  it.each([
    ['all given, danger', { title: '删除设备', message: '删除后不可恢复', confirmText: '删除', danger: true }, ['删除设备', '删除后不可恢复', '删除', 'btn-danger']],
    ['defaults', {}, ['请确认', null, '确定', 'btn-primary']],
  ])('shows %s', async (_name, options, [title, message, confirmText, buttonClass]) => {
    wrapper = mount(GlobalConfirm)
    askConfirm(options)
    await flushPromises()
    expect(wrapper.find('.confirm-title').text()).toBe(title)
    const shownMessage = wrapper.find('.confirm-message')
    expect(shownMessage.exists() ? shownMessage.text() : null).toBe(message)
    const accept = wrapper.find('[data-action="accept"]')
    expect(accept.text()).toBe(confirmText)
    expect(accept.classes()).toContain(buttonClass)
    expect(wrapper.find('[data-action="decline"]').text()).toBe('取消')
  })

  it('declines an unanswered question when a newer one arrives', async () => {
    wrapper = mount(GlobalConfirm)
    const first = askConfirm({ title: '第一个' })
    const second = askConfirm({ title: '第二个' })
    await expect(first).resolves.toBe(false)
    await flushPromises()
    expect(wrapper.find('.confirm-title').text()).toBe('第二个')
    await wrapper.find('[data-action="accept"]').trigger('click')
    await expect(second).resolves.toBe(true)
  })
})
