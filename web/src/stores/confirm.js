import { reactive, readonly } from 'vue'

// One confirmation dialog for the whole application. `askConfirm` answers
// with a promise, so a view can write `if (!(await askConfirm(...))) return`.

export const kDefaultConfirmTitle = '请确认'
export const kDefaultConfirmText = '确定'
export const kCancelText = '取消'

const state = reactive({
  open: false,
  title: '',
  message: '',
  confirmText: '',
  danger: false,
})

let settlePending = null

function settle(answer) {
  const resolve = settlePending
  settlePending = null
  state.open = false
  if (resolve) resolve(answer)
}

export function askConfirm({ title, message, confirmText, danger } = {}) {
  // A newer question replaces an unanswered one, which counts as declined.
  if (settlePending) settle(false)
  state.title = title || kDefaultConfirmTitle
  state.message = message ?? ''
  state.confirmText = confirmText || kDefaultConfirmText
  state.danger = Boolean(danger)
  state.open = true
  return new Promise((resolve) => {
    settlePending = resolve
  })
}

export function useConfirm() {
  return {
    confirm: readonly(state),
    accept: () => settle(true),
    decline: () => settle(false),
  }
}
