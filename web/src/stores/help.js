import { reactive, readonly } from 'vue'

// Open state of the help drawer, shared by whatever offers help and the one
// drawer the root component mounts.

const state = reactive({ open: false, title: '', body: '' })

export function openHelp({ title = '', body = '' } = {}) {
  state.title = title
  state.body = body
  state.open = true
}

export function closeHelp() {
  state.open = false
}

export function useHelp() {
  return { help: readonly(state), openHelp, closeHelp }
}
