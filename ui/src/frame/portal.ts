// Moves an element into the frame (or a part of it picked by a selector) for as long as it exists.
export function portalTo(node: HTMLElement, selector?: string) {
  const frame = node.closest('.win');
  const target = selector ? frame?.querySelector(selector) : frame;
  target?.appendChild(node);
  return {
    destroy() {
      node.remove();
    },
  };
}
