// Whether the interface may animate: not while the game plays, the window is hidden, minimized,
// out of focus for a while, or nobody has touched it for two minutes.
import { untrack } from 'svelte';
import type { Cancel, SetTimer } from './timers';
import { realTimer } from './timers';
import type { Unsubscribe, WindowFacade } from '../backend/facade';

export const IDLE_LIMIT_MS = 120_000;
export const FOCUS_GRACE_MS = 30_000;

export interface ReducedMotion {
  readonly matches: boolean;
  onChange(handler: () => void): () => void;
}

export interface MotionEnvironment {
  now(): number;
  setTimer: SetTimer;
  listen(target: 'document' | 'window', event: string, handler: (e: Event) => void): () => void;
  visible(): boolean;
  focused(): Promise<boolean>;
  onFocusChanged(handler: (focused: boolean) => void): Promise<Unsubscribe>;
  reducedMotion(): ReducedMotion;
  minimized(): Promise<boolean>;
  onResized(handler: () => void): Promise<Unsubscribe>;
}

const INPUTS = ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart'] as const;

export function createMotionEnvironment(
  win: WindowFacade,
  windowIsForeground: () => Promise<boolean>,
): MotionEnvironment {
  return {
    now: () => Date.now(),
    setTimer: realTimer,
    listen(target, event, handler) {
      const on: EventTarget = target === 'document' ? document : window;
      on.addEventListener(event, handler, { passive: true });
      return () => on.removeEventListener(event, handler);
    },
    visible: () => document.visibilityState === 'visible',
    focused: () => windowIsForeground().catch(() => win.isFocused()),
    onFocusChanged: (handler) => win.onFocusChanged(handler),
    reducedMotion() {
      const query = typeof matchMedia === 'function' ? matchMedia('(prefers-reduced-motion: reduce)') : null;
      if (!query) return { matches: false, onChange: () => () => {} };
      return {
        get matches() { return query.matches; },
        onChange(handler) {
          query.addEventListener('change', handler);
          return () => query.removeEventListener('change', handler);
        },
      };
    },
    // Covered whole or unmapped counts as minimised: nobody sees it move.
    minimized: () => win.isHidden(),
    onResized: (handler) => win.onResized(handler),
  };
}

export class MotionStore {
  animate = $state(true);
  intro = $state(true);
  #visible = $state(true);
  #focused = $state(true);
  #minimized = $state(false);

  #env: MotionEnvironment;
  #playing: () => boolean;
  #reduced: ReducedMotion;
  #lastInput: number;
  #focusLostAt: number;
  #focusGeneration = 0;
  #minimizedGeneration = 0;
  #idleTimer: Cancel | null = null;
  #focusTimer: Cancel | null = null;
  #removers: Array<() => void> = [];
  #destroyed = false;

  constructor(env: MotionEnvironment, playing: () => boolean) {
    this.#env = env;
    this.#playing = playing;
    this.#lastInput = this.#focusLostAt = env.now();
    this.#visible = env.visible();
    this.#reduced = env.reducedMotion();

    for (const name of INPUTS) this.#removers.push(env.listen('document', name, () => this.#onInput(name)));
    this.#removers.push(env.listen('document', 'visibilitychange', () => {
      this.#visible = env.visible();
      this.#recompute();
    }));
    this.#removers.push(this.#reduced.onChange(() => this.#recompute()));

    this.#keep(env.onFocusChanged((focused) => {
      this.#focusGeneration++;
      this.#applyFocus(focused);
    })).finally(() => this.#askFocus());

    this.#askMinimized();
    this.#keep(env.onResized(() => this.#askMinimized()));

    this.#removers.push($effect.root(() => {
      $effect(() => {
        this.#playing();
        untrack(() => this.#recompute());
      });
    }));
    this.#recompute();
  }

  get seen(): boolean {
    return this.#visible && !this.#minimized && this.#focused;
  }

  destroy = (): void => {
    if (this.#destroyed) return;
    this.#destroyed = true;
    this.#cancelTimers();
    for (const remove of this.#removers.splice(0)) remove();
  };

  // A subscription that completes after destroy is removed at once.
  #keep(subscription: Promise<Unsubscribe>): Promise<unknown> {
    return subscription.then(
      (unsubscribe) => {
        if (this.#destroyed) unsubscribe();
        else this.#removers.push(unsubscribe);
      },
      () => {},
    );
  }

  #onInput(name: (typeof INPUTS)[number]) {
    if (!this.#focused && (name === 'pointerdown' || name === 'keydown')) this.#askFocus();
    const now = this.#env.now();
    const idleBefore = now - this.#lastInput > IDLE_LIMIT_MS;
    this.#lastInput = now;
    if (idleBefore) this.#recompute();
  }

  #askFocus() {
    if (this.#destroyed) return;
    const generation = this.#focusGeneration;
    this.#env.focused().then(
      (focused) => {
        if (!this.#destroyed && generation === this.#focusGeneration) this.#applyFocus(focused);
      },
      () => {},
    );
  }

  #applyFocus(focused: boolean) {
    if (focused === this.#focused) return;
    this.#focused = focused;
    if (!focused) this.#focusLostAt = this.#env.now();
    this.#recompute();
  }

  #askMinimized() {
    if (this.#destroyed) return;
    const generation = ++this.#minimizedGeneration;
    const apply = (minimized: boolean) => {
      if (this.#destroyed || generation !== this.#minimizedGeneration || minimized === this.#minimized) return;
      this.#minimized = minimized;
      this.#recompute();
    };
    this.#env.minimized().then((m) => apply(m === true), () => apply(false));
  }

  #shouldAnimate(now: number): boolean {
    return !this.#reduced.matches
      && !this.#playing()
      && this.#visible
      && !this.#minimized
      && (this.#focused || now - this.#focusLostAt <= FOCUS_GRACE_MS)
      && now - this.#lastInput <= IDLE_LIMIT_MS;
  }

  #recompute() {
    if (this.#destroyed) return;
    const now = this.#env.now();
    this.animate = untrack(() => this.#shouldAnimate(now));
    this.intro = !this.#reduced.matches;
    if (this.#reduced.matches || untrack(this.#playing) || !this.#visible || this.#minimized) {
      this.#cancelTimers();
      return;
    }
    if (!this.#idleTimer && now - this.#lastInput <= IDLE_LIMIT_MS) {
      this.#idleTimer = this.#env.setTimer(() => {
        this.#idleTimer = null;
        this.#recompute();
      }, this.#lastInput + IDLE_LIMIT_MS + 1 - now);
    }
    if (!this.#focused && !this.#focusTimer && now - this.#focusLostAt <= FOCUS_GRACE_MS) {
      this.#focusTimer = this.#env.setTimer(() => {
        this.#focusTimer = null;
        this.#recompute();
      }, this.#focusLostAt + FOCUS_GRACE_MS + 1 - now);
    }
  }

  #cancelTimers() {
    this.#idleTimer?.();
    this.#focusTimer?.();
    this.#idleTimer = this.#focusTimer = null;
  }
}
