// Clipboard writes that hold in WebKitGTK: the web view lets a page write only while the click
// that asked for it is being handled, so the write starts there and takes text that may still
// be on its way (a back-end answer) as a promise.

export type TextClipboard = Partial<Pick<Clipboard, 'write' | 'writeText'>>;

export function writeClipboardText(
  text: string | Promise<string>,
  clipboard: TextClipboard | undefined = globalThis.navigator?.clipboard,
): Promise<void> {
  try {
    if (clipboard?.write && typeof ClipboardItem !== 'undefined') {
      const blob = Promise.resolve(text).then((t) => new Blob([t], { type: 'text/plain' }));
      blob.catch(() => {}); // the caller hears of a failed text from the text itself
      return clipboard.write([new ClipboardItem({ 'text/plain': blob })]);
    }
    if (clipboard?.writeText) return Promise.resolve(text).then((t) => clipboard.writeText!(t));
    return Promise.reject(new Error('no clipboard'));
  } catch (e) {
    return Promise.reject(e);
  }
}
