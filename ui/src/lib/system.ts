// Texts that name Windows' own places ("Start menu") have a form for the other systems, chosen
// by the web view the page runs in.
export const onWindows = (): boolean => /Windows/.test(globalThis.navigator?.userAgent ?? '');

export const systemKey = (key: string): string => (onWindows() ? key : `${key}.linux`);
