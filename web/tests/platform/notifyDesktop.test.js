import { afterEach, describe, expect, it } from 'vitest'
import { notifyDesktop } from '../../src/platform/notifyDesktop'
import { installFakeShellBridge, removeFakeShellBridge } from '../helpers/fakeShellBridge'

const long = 'a'.repeat(200)
// 179 plain letters then an emoji: the cut must not split its surrogate pair.
const emojiAtLimit = `${'b'.repeat(179)}😀tail`

describe('notifyDesktop', () => {
  afterEach(removeFakeShellBridge)

  it.each([
    ['all given', { title: '工单', body: '待处理', link: '/repairs/1' }, { title: '工单', body: '待处理', link: '/repairs/1' }],
    ['all empty', { title: '', body: '', link: '' }, { title: '新通知', body: '点击查看详情', link: '/notifications' }],
    ['all missing', {}, { title: '新通知', body: '点击查看详情', link: '/notifications' }],
    ['blank texts', { title: '  ', body: '\n', link: ' ' }, { title: '新通知', body: '点击查看详情', link: '/notifications' }],
    ['long body cut to 180', { title: 't', body: long, link: '/x' }, { title: 't', body: 'a'.repeat(180), link: '/x' }],
    ['body of exactly 180 kept', { title: 't', body: 'c'.repeat(180), link: '/x' }, { title: 't', body: 'c'.repeat(180), link: '/x' }],
    ['cut by characters', { title: 't', body: emojiAtLimit, link: '/x' }, { title: 't', body: `${'b'.repeat(179)}😀`, link: '/x' }],
    ['relative link from the root', { title: 't', body: 'b', link: 'alarms/7?tab=log' }, { title: 't', body: 'b', link: '/alarms/7?tab=log' }],
    ['query and fragment kept', { title: 't', body: 'b', link: '/a/b?c=1#d' }, { title: 't', body: 'b', link: '/a/b?c=1#d' }],
    ['own origin reduced to its path', { title: 't', body: 'b', link: `${window.location.origin}/problems/3` }, { title: 't', body: 'b', link: '/problems/3' }],
    ['foreign origin not followed', { title: 't', body: 'b', link: 'https://elsewhere.example/x' }, { title: 't', body: 'b', link: '/notifications' }],
    ['protocol-relative not followed', { title: 't', body: 'b', link: '//elsewhere.example/x' }, { title: 't', body: 'b', link: '/notifications' }],
    ['script address not followed', { title: 't', body: 'b', link: 'javascript:alert(1)' }, { title: 't', body: 'b', link: '/notifications' }],
  ])('%s', async (_name, notification, sent) => {
    const { bridge } = installFakeShellBridge({ desktop_notify: null })
    await expect(notifyDesktop(notification)).resolves.toBe(true)
    expect(bridge.invoke).toHaveBeenCalledTimes(1)
    expect(bridge.invoke).toHaveBeenCalledWith('desktop_notify', sent)
  })

  it.each([
    ['a text', () => Promise.reject('Windows API error: 拒绝访问')],
    ['an error object', () => Promise.reject(new Error('boom'))],
    ['nothing', () => Promise.reject(undefined)],
  ])('resolves false when the shell rejects with %s', async (_name, answer) => {
    installFakeShellBridge({ desktop_notify: answer })
    await expect(notifyDesktop({ title: 't', body: 'b', link: '/x' })).resolves.toBe(false)
  })

  it('resolves false outside the shell and when the bridge cannot invoke', async () => {
    await expect(notifyDesktop({ title: 't' })).resolves.toBe(false)
    window.shellBridge = {}
    await expect(notifyDesktop({ title: 't' })).resolves.toBe(false)
  })
})
