import { mount } from 'svelte';
import './styles/index.css';
import AppRoot from './root/AppRoot.svelte';

const target = document.getElementById('app');
if (!target) throw new Error('#app is missing from index.html');
mount(AppRoot, { target });
