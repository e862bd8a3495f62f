// The page interface the window shell injects (`window.velmoShell`). Only the facade reads it.

export type Unsubscribe = () => void;

export interface ShellDialogFilter {
  name: string;
  extensions: string[];
}

export interface ShellOpenOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  defaultPath?: string;
  filters?: ShellDialogFilter[];
}

export interface VelmoShell {
  invoke(name: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Unsubscribe;
  window: {
    minimize(): Promise<unknown>;
    toggleMaximize(): Promise<unknown>;
    close(): Promise<unknown>;
    startDragging(): Promise<unknown>;
    isMaximized(): Promise<boolean>;
    isMinimized(): Promise<boolean>;
    // minimised, unmapped or fully covered: nothing of the window is seen
    isHidden(): Promise<boolean>;
    isFocused(): Promise<boolean>;
  };
  dialog: {
    open(options: ShellOpenOptions): Promise<string | string[] | null>;
  };
  alert(text: string): void;
  confirm(text: string): Promise<boolean>;
}

declare global {
  interface Window {
    velmoShell?: VelmoShell;
  }
}
